// Replaying a recorded stream of 128 x 64 frames from a file in the page
// cache, against reading the same file with plain read calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/in-memory-matrix.h"
#include "content-streamer.h"
#include "led-matrix.h"

namespace rgb_matrix {
namespace {

constexpr int kFrames = 200;
constexpr double kTargetRatio = 1.2;

// A matrix without GPIO and a file holding kFrames recorded frames.
class RecordedStream {
 public:
  RecordedStream() {
    matrix_.reset(InMemoryMatrix(64, 128));
    if (!matrix_) abort();
    playback_ = matrix_->CreateFrameCanvas();

    const char *tmp = getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/stream-bench-XXXXXX";
    const int fd = mkstemp(&path_[0]);
    if (fd < 0) abort();
    FileStreamIO io(fd);
    StreamWriter writer(&io);
    FrameCanvas *frame = matrix_->CreateFrameCanvas();
    for (int i = 0; i < kFrames; ++i) {
      frame->Fill(i, 255 - i, i * 7);
      if (!writer.Stream(*frame, 10000)) abort();
    }
    const char *data;
    frame->Serialize(&data, &record_size_);
    last_frame_.assign(data, record_size_);
    record_size_ += 32;  // Frame header.
  }
  ~RecordedStream() { unlink(path_.c_str()); }

  int Open() const {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) abort();
    return fd;
  }
  FrameCanvas *playback() const { return playback_; }
  // Whether the playback frame holds the last recorded frame.
  bool PlayedToTheEnd() const {
    const char *data;
    size_t len;
    playback_->Serialize(&data, &len);
    return std::string(data, len) == last_frame_;
  }
  size_t record_size() const { return record_size_; }
  int64_t file_bytes() const { return 32 + kFrames * record_size_; }

 private:
  std::unique_ptr<RGBMatrix> matrix_;
  FrameCanvas *playback_;
  std::string path_;
  std::string last_frame_;
  size_t record_size_;
};

// Destroyed at exit, which removes the file (36 MB).
const RecordedStream &Stream() {
  static const RecordedStream stream;
  return stream;
}

void BM_StreamReplay(benchmark::State &state) {
  const RecordedStream &stream = Stream();
  stream.playback()->Clear();
  for (auto _ : state) {
    FileStreamIO io(stream.Open());
    StreamReader reader(&io);
    uint32_t hold;
    int frames = 0;
    while (reader.GetNext(stream.playback(), &hold)) ++frames;
    if (frames != kFrames) {
      state.SkipWithError("replay lost frames");
      break;
    }
    benchmark::DoNotOptimize(hold);
  }
  if (!stream.PlayedToTheEnd()) {
    state.SkipWithError("the last frame played is not the last recorded");
  }
  state.SetBytesProcessed(state.iterations() * stream.file_bytes());
  state.counters["target"] = kTargetRatio;
}

// Reads the whole file with plain read calls, a frame (header and payload)
// per call; with `payload_copy`, copies each payload there too.
void ReadRecordedFile(benchmark::State &state, char *payload_copy) {
  const RecordedStream &stream = Stream();
  std::vector<char> buffer(stream.record_size());
  const size_t payload = stream.record_size() - 32;
  for (auto _ : state) {
    const int fd = stream.Open();
    int64_t total = 0;
    ssize_t n;
    if (read(fd, buffer.data(), 32) == 32) {
      while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        total += n;
        if (payload_copy && n == static_cast<ssize_t>(buffer.size())) {
          memcpy(payload_copy, buffer.data() + 32, payload);
          benchmark::ClobberMemory();
        }
      }
    }
    close(fd);
    if (total + 32 != stream.file_bytes()) {
      state.SkipWithError("short read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * stream.file_bytes());
}

void BM_StreamReplay_Baseline(benchmark::State &state) {
  ReadRecordedFile(state, nullptr);
}

// The least that replay must do by its format: the same reads, and one copy
// of each payload out of the read buffer into the playback frame's own
// bytes. Its ratio to read() is printed to show how close replay comes to
// it; it has no target.
void BM_StreamReadThenCopy(benchmark::State &state) {
  const RecordedStream &stream = Stream();
  stream.playback()->Clear();
  const char *frame;
  size_t len;
  stream.playback()->Serialize(&frame, &len);
  ReadRecordedFile(state, const_cast<char *>(frame));
  if (!stream.PlayedToTheEnd()) {
    state.SkipWithError("the frame holds no copy of the last recorded one");
  }
  state.counters["report_ratio"] = 1;
}

BENCHMARK(BM_StreamReplay_Baseline);
BENCHMARK(BM_StreamReplay);
BENCHMARK(BM_StreamReplay_Baseline)->Name("BM_StreamReadThenCopy_Baseline");
BENCHMARK(BM_StreamReadThenCopy);

}  // namespace
}  // namespace rgb_matrix

BENCHMARK_MAIN();
