// Replaying a recorded stream of 128 x 64 frames (180 KB each) from a file
// in the page cache, against the least its format prescribes: reading the
// file and copying each payload once into the frame. Two files: 16 frames
// (2.9 MB, well inside the last-level cache, 32 MB on the machine the
// targets are set on) and 640 frames (115 MB, well outside it). Replay's
// ratio to plain read() of the same file is reported beside each: it tells
// the file's size against the cache more than the code.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "content-streamer.h"
#include "led-matrix.h"
#include "testing/in-memory-matrix.h"

namespace rgb_matrix {
namespace {

using testing_support::InMemoryMatrix;

constexpr int kInCacheFrames = 16;
constexpr int kOutOfCacheFrames = 640;
constexpr double kTargetRatio = 1.05;
constexpr size_t kHeader = 32;  // Of the file and of each frame.

// A matrix without GPIO and a file holding kFrames recorded frames.
class RecordedStream {
 public:
  explicit RecordedStream(int frames) : frames_(frames) {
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
    for (int i = 0; i < frames_; ++i) {
      frame->Fill(i, 255 - i, i * 7);
      if (!writer.Stream(*frame, 10000)) abort();
    }
    const char *data;
    frame->Serialize(&data, &record_size_);
    last_frame_.assign(data, record_size_);
    record_size_ += kHeader;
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
  int frames() const { return frames_; }
  size_t record_size() const { return record_size_; }
  int64_t file_bytes() const { return kHeader + frames_ * record_size_; }

 private:
  const int frames_;
  std::unique_ptr<RGBMatrix> matrix_;
  // Belongs to matrix_ and must not be deleted here.
  FrameCanvas *playback_;
  std::string path_;
  std::string last_frame_;
  size_t record_size_;
};

// Destroyed at exit, which removes the files.
const RecordedStream &Stream(int frames) {
  static const RecordedStream in_cache(kInCacheFrames);
  static const RecordedStream out_of_cache(kOutOfCacheFrames);
  return frames == kInCacheFrames ? in_cache : out_of_cache;
}

// One replay of the whole file into the playback frame; false when frames
// were lost.
bool ReplayOnce(const RecordedStream &stream) {
  FileStreamIO io(stream.Open());
  StreamReader reader(&io);
  uint32_t hold;
  int frames = 0;
  while (reader.GetNext(stream.playback(), &hold)) ++frames;
  benchmark::DoNotOptimize(hold);
  return frames == stream.frames();
}

// A buffer for a frame (header and payload) whose payload starts on a cache
// line, as the reader's does.
class FrameBuffer {
 public:
  explicit FrameBuffer(size_t record)
      : block_(static_cast<char *>(aligned_alloc(64, record + 64)), &free) {}
  char *get() const { return block_.get() + 64 - kHeader; }

 private:
  std::unique_ptr<char, decltype(&free)> block_;
};

// Reads the whole file with plain read calls, a frame (header and payload)
// per call into `buffer`; with `payload_copy`, copies each payload there
// too. False on a short read.
bool ReadOnce(const RecordedStream &stream, char *buffer, char *payload_copy) {
  const size_t record = stream.record_size();
  const int fd = stream.Open();
  int64_t total = 0;
  ssize_t n;
  if (read(fd, buffer, kHeader) == static_cast<ssize_t>(kHeader)) {
    while ((n = read(fd, buffer, record)) > 0) {
      total += n;
      if (payload_copy && n == static_cast<ssize_t>(record)) {
        memcpy(payload_copy, buffer + kHeader, record - kHeader);
        benchmark::ClobberMemory();
      }
    }
  }
  close(fd);
  benchmark::DoNotOptimize(buffer);
  return total + static_cast<int64_t>(kHeader) == stream.file_bytes();
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Replay against its baseline in pairs: each iteration runs both, in turns
// first, so that a shift of the neighbours' load on memory (the larger
// file streams from it) hits both alike. The ratio is of their summed
// times. The baseline: the reads and, with `copy`, one copy of each payload
// into the playback frame's own bytes (the floor); else plain read().
void StreamReplay(benchmark::State &state, int file_frames, bool copy) {
  const RecordedStream &stream = Stream(file_frames);
  FrameBuffer buffer(stream.record_size());
  const char *frame;
  size_t len;
  stream.playback()->Serialize(&frame, &len);
  char *const payload_copy = copy ? const_cast<char *>(frame) : nullptr;
  double replay = 0, baseline = 0;
  bool whole = true;
  int pair = 0;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const auto start = std::chrono::steady_clock::now();
      if ((side + pair) % 2 == 0) {
        whole &= ReplayOnce(stream);
        replay += Seconds(std::chrono::steady_clock::now() - start);
      } else {
        whole &= ReadOnce(stream, buffer.get(), payload_copy);
        baseline += Seconds(std::chrono::steady_clock::now() - start);
      }
    }
    ++pair;
  }
  // Each side alone must leave the last recorded frame shown.
  stream.playback()->Clear();
  whole &= ReplayOnce(stream) && stream.PlayedToTheEnd();
  if (copy) {
    stream.playback()->Clear();
    whole &= ReadOnce(stream, buffer.get(), payload_copy) &&
             stream.PlayedToTheEnd();
  }
  if (!whole || baseline <= 0) {
    state.SkipWithError("a side lost frames or did not show the last one");
    return;
  }
  state.SetBytesProcessed(state.iterations() * 2 * stream.file_bytes());
  state.counters["paired_ratio"] = replay / baseline;
  state.counters[copy ? "target" : "report_ratio"] = copy ? kTargetRatio : 1;
}

}  // namespace
}  // namespace rgb_matrix

// StreamReplay (the file outside the cache) and StreamReplayInCache, judged
// against read-then-copy; each again as ...ToRead, against plain read().
int main(int argc, char **argv) {
  using namespace rgb_matrix;
  const struct {
    const char *name;
    int frames;
  } files[] = {{"StreamReplay", kOutOfCacheFrames},
               {"StreamReplayInCache", kInCacheFrames}};
  for (const auto &f : files) {
    const std::string name = std::string("BM_") + f.name;
    benchmark::RegisterBenchmark(name.c_str(), StreamReplay, f.frames, true);
    benchmark::RegisterBenchmark((name + "ToRead").c_str(), StreamReplay,
                                 f.frames, false);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
