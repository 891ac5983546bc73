// Recording and replaying frame streams. This executable links the
// relocatable stream-object.o in front of matrix-lib, so it also shows that
// the object links and works on its own.
#include "content-streamer.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "led-matrix.h"
#include "testing/in-memory-matrix.h"

namespace rgb_matrix {
namespace {

using testing_support::InMemoryMatrix;

// The station's panel: 64 rows, 128 columns, 32 double rows of 11 planes.
constexpr int kWidth = 128;
constexpr int kHeight = 64;
// Works out to 180224 bytes: one 32-bit GPIO word for each column of each plane of each double
// row. The expected headers and error messages below spell this number out, so they change with
// it.
constexpr size_t kFrameBytes = 32 * 11 * 128 * 4;

// Returns a copy, so a snapshot taken before a GetNext call stays as it was when the canvas
// changes afterwards.
std::string Bytes(const FrameCanvas &frame) {
  const char *data;
  size_t len;
  frame.Serialize(&data, &len);
  return std::string(data, len);
}

// Everything in the stream, from the start.
std::string Drain(StreamIO *io) {
  // Writing or earlier reading may have left the position anywhere. Draining moves it to the end,
  // so a later reader has to rewind.
  io->Rewind();
  std::string all;
  char chunk[4096];
  ssize_t n;
  while ((n = io->Read(chunk, sizeof(chunk))) > 0) all.append(chunk, n);
  return all;
}

// Overwrites four bytes in place, in the host's byte order, and never grows the string: offset + 4
// must not exceed its size. memcpy allows an offset of any alignment.
void Put32(std::string *bytes, size_t offset, uint32_t value) {
  memcpy(&(*bytes)[offset], &value, sizeof(value));
}

// Where frame i starts in a stream of frames like the station's.
size_t FrameOffset(int i) { return 32 + i * (32 + kFrameBytes); }

// Gives each test a fresh matrix, three distinct source frames and a separate canvas to play into,
// so a match with a source frame can only come from the stream.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    matrix_.reset(InMemoryMatrix(kHeight, kWidth));
    // A fatal failure here makes the framework skip the test body, so the tests can use matrix_
    // without checking it.
    ASSERT_NE(matrix_, nullptr);
    // Three frames that differ from each other and from a cleared frame.
    for (int i = 0; i < 3; ++i) {
      FrameCanvas *frame = matrix_->CreateFrameCanvas();
      // The fills are (0, 0, 255), (40, 0, 215) and (80, 0, 175). The white pixel moves too, to
      // (0, 0), (1, 2) and (2, 4), so swapped or shifted frames can't compare equal.
      frame->Fill(40 * i, 0, 255 - 40 * i);
      frame->SetPixel(i, 2 * i, 255, 255, 255);
      frames_.push_back(frame);
    }
    playback_ = matrix_->CreateFrameCanvas();
  }

  void Record(StreamIO *io) {
    StreamWriter writer(io);
    for (size_t i = 0; i < frames_.size(); ++i) {
      // A fatal assertion leaves only this helper, not the test that called it. The test then goes
      // on with a shorter stream.
      ASSERT_TRUE(writer.Stream(*frames_[i], kHoldTimes[i]));
    }
  }

  // The recorded stream as bytes, for tests that edit it.
  std::string RecordedBytes() {
    MemStreamIO io;
    Record(&io);
    return Drain(&io);
  }

  // The last value sets all 32 bits, so a hold time that is narrowed or treated as signed on its
  // way through the stream shows up.
  static constexpr uint32_t kHoldTimes[3] = {1000, 250000, 0xFFFFFFFF};
  std::unique_ptr<RGBMatrix> matrix_;
  std::vector<FrameCanvas *> frames_;
  FrameCanvas *playback_;
};

// The comparison macros bind their arguments by reference, which needs the array to have a
// definition; before C++17 the in-class declaration alone is not one.
constexpr uint32_t StreamTest::kHoldTimes[3];

TEST_F(StreamTest, HeadersAreByteExactAndFramesAreRawBitPlanes) {
  ASSERT_EQ(Bytes(*frames_[0]).size(), kFrameBytes);
  const std::string stream = RecordedBytes();
  // Must be fatal: with a shorter stream the substr calls below could start past the end and
  // throw.
  ASSERT_EQ(stream.size(), 32 + 3 * (32 + kFrameBytes));

  // Native byte order; the Raspberry Pi, like this host, is little-endian.
  const uint16_t probe = 1;
  ASSERT_EQ(*reinterpret_cast<const uint8_t *>(&probe), 1);
  // The explicit length is needed because the literal holds zero bytes, where a plain C string
  // would end. The field positions are those the edited streams use: size at 4, width at 8, height
  // at 12, flags at 24.
  const std::string file_header(
      "\x48\x5A\x0C\xED"   // magic
      "\x00\xC0\x02\x00"   // frame payload size, 180224
      "\x80\x00\x00\x00"   // width 128
      "\x40\x00\x00\x00"   // height 64
      "\0\0\0\0\0\0\0\0"   // unused
      "\0\0\0\0\0\0\0\0",  // flags: not wide GPIO
      32);
  EXPECT_EQ(stream.substr(0, 32), file_header);

  // Each holds the frame magic, the payload size and the hold time. 250000 is 0x0003D090, so it is
  // stored as 90 D0 03 00.
  const std::string frame_headers[3] = {
      std::string("\x78\x56\x34\x12\x00\xC0\x02\x00\xE8\x03\x00\x00", 12),
      std::string("\x78\x56\x34\x12\x00\xC0\x02\x00\x90\xD0\x03\x00", 12),
      std::string("\x78\x56\x34\x12\x00\xC0\x02\x00\xFF\xFF\xFF\xFF", 12),
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string header = stream.substr(FrameOffset(i), 32);
    EXPECT_EQ(header.substr(0, 12), frame_headers[i]);
    EXPECT_EQ(header.substr(12), std::string(20, '\0'));
    EXPECT_EQ(stream.substr(FrameOffset(i) + 32, kFrameBytes),
              Bytes(*frames_[i]));
  }
}

struct IoCase {
  const char *name;
  // A factory instead of an object, because parameters outlive a single test and every test needs
  // an empty stream. The caller owns the result.
  std::function<StreamIO *()> make;
};

// The test framework finds this by argument type and uses it in its output; otherwise it would
// dump the struct's raw bytes.
void PrintTo(const IoCase &c, std::ostream *os) { *os << c.name; }

StreamIO *TemporaryFileIO() {
  const char *tmp = getenv("TMPDIR");
  std::string path =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/frame-stream-XXXXXX";
  // mkstemp replaces the six X's in the buffer it is given, so it needs the writable string, and
  // unlink below sees the final name.
  const int fd = mkstemp(&path[0]);
  if (fd < 0) return nullptr;
  unlink(path.c_str());  // Gone with the descriptor.
  return new FileStreamIO(fd);
}

class ReplayTest : public StreamTest,
                   public ::testing::WithParamInterface<IoCase> {};

// A failed GetNext at the end must leave both the canvas and the hold time alone, and must fail
// again when repeated. The second pass shows that Rewind clears the end state.
TEST_P(ReplayTest, ReplaysEveryFrameWithItsHoldTimeThenEndsAndRewinds) {
  std::unique_ptr<StreamIO> io(GetParam().make());
  ASSERT_NE(io, nullptr);
  Record(io.get());

  StreamReader reader(io.get());  // Rewinds the I/O object.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (size_t i = 0; i < frames_.size(); ++i) {
      uint32_t hold = 0;
      ASSERT_TRUE(reader.GetNext(playback_, &hold)) << i;
      EXPECT_EQ(hold, kHoldTimes[i]);
      EXPECT_EQ(Bytes(*playback_), Bytes(*frames_[i]));
    }
    // A value that no recorded frame has, so any write to it is noticed.
    uint32_t untouched = 77;
    EXPECT_FALSE(reader.GetNext(playback_, &untouched));
    EXPECT_FALSE(reader.GetNext(playback_, &untouched));
    EXPECT_EQ(untouched, 77u);
    EXPECT_EQ(Bytes(*playback_), Bytes(*frames_.back()));
    // Also runs after the last pass, which is why the call below the loop gets frame 0.
    reader.Rewind();
  }

  // Without a hold-time pointer the frame loads all the same.
  playback_->Clear();
  ASSERT_TRUE(reader.GetNext(playback_, nullptr));
  EXPECT_EQ(Bytes(*playback_), Bytes(*frames_[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Io, ReplayTest,
    ::testing::Values(IoCase{"Memory", [] { return new MemStreamIO(); }},
                      IoCase{"File", TemporaryFileIO}),
    [](const ::testing::TestParamInfo<IoCase> &info) {
      // Becomes part of the test's name, so it must be unique and use only letters, digits and
      // underscores.
      return std::string(info.param.name);
    });

TEST(FileStreamIOTest, OwnsAndClosesItsDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  delete new FileStreamIO(fds[0]);
  errno = 0;
  // The check relies on nothing opening a descriptor after the delete, since the system would hand
  // out the freed number again.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  close(fds[1]);
}

TEST(MemStreamIOTest, ReadsFromItsPositionAppendsAtTheEnd) {
  MemStreamIO io;
  char buf[8];
  EXPECT_EQ(io.Read(buf, sizeof(buf)), 0);  // Starts empty.
  EXPECT_EQ(io.Append("abcdef", 6), 6);
  EXPECT_EQ(io.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(io.Append("gh", 2), 2);  // Does not move the read position.
  // Asks for 8 bytes but gets the 4 that are left: "ef" from the first append and "gh" from the
  // second. A short read is not an error.
  EXPECT_EQ(io.Read(buf, sizeof(buf)), 4);
  EXPECT_EQ(std::string(buf, 4), "efgh");
  EXPECT_EQ(io.Read(buf, sizeof(buf)), 0);
  io.Rewind();  // Keeps the contents.
  EXPECT_EQ(io.Read(buf, sizeof(buf)), 8);
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
}

// Streams that cannot be played at all: nothing plays, the reader stays in
// its error state, and only the foreign ones say why.
struct RefusedCase {
  const char *name;
  // Receives a good recording and returns the damaged one.
  std::function<std::string(std::string)> edit;
  // The complete stderr text expected from the first GetNext; an empty string means the reader
  // must stay silent.
  const char *message;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class RefusedStreamTest : public StreamTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStreamTest, PlaysNothingUntilRewound) {
  const std::string good = RecordedBytes();
  MemStreamIO io;
  const std::string bad = GetParam().edit(good);
  io.Append(bad.data(), bad.size());
  StreamReader reader(&io);

  playback_->Clear();
  const std::string cleared = Bytes(*playback_);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reader.GetNext(playback_, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().message);
  EXPECT_EQ(Bytes(*playback_), cleared);

  // A playable stream behind it changes nothing until the reader is rewound.
  io.Append(good.data(), good.size());
  // The "Empty" case shows the rule best: the I/O object now holds exactly one good recording with
  // nothing of it consumed, yet the reader still refuses because its first attempt failed.
  EXPECT_FALSE(reader.GetNext(playback_, nullptr));
  EXPECT_EQ(Bytes(*playback_), cleared);
}

// Takes the string by value, so the caller's recording stays unchanged.
std::string SetWord(std::string bytes, size_t offset, uint32_t value) {
  Put32(&bytes, offset, value);
  return bytes;
}

// The numeric cases sit on the edges: one byte above the canvas's frame size is already refused,
// and 0xFFFFFFFF must be printed as 4294967295, not as -1.
INSTANTIATE_TEST_SUITE_P(
    Streams, RefusedStreamTest,
    ::testing::Values(
        RefusedCase{"Empty", [](std::string) { return std::string(); }, ""},
        RefusedCase{"ShortFileHeader",
                    [](std::string s) { return s.substr(0, 31); }, ""},
        RefusedCase{"FileMagic",
                    [](std::string s) { return SetWord(s, 0, 0xED0C5A49); },
                    ""},
        RefusedCase{"FrameMagic",
                    [](std::string s) { return SetWord(s, FrameOffset(0), 0); },
                    ""},
        RefusedCase{"Width", [](std::string s) { return SetWord(s, 8, 64); },
                    "This stream is for 64x64, can't play on 128x64. Please "
                    "use the same settings for record/replay\n"},
        RefusedCase{"Height",
                    [](std::string s) { return SetWord(s, 12, 0xFFFFFFFF); },
                    "This stream is for 128x4294967295, can't play on "
                    "128x64. Please use the same settings for record/replay\n"},
        RefusedCase{"WideGpio", [](std::string s) { return SetWord(s, 24, 1); },
                    "This stream was written with wide (64-bit) GPIO width "
                    "support but this library is compiled with 32 bit GPIO "
                    "width (see ENABLE_WIDE_GPIO_COMPUTE_MODULE setting in "
                    "lib/Makefile)\n"},
        RefusedCase{
            "FramesLargerThanTheCanvas",
            [](std::string s) { return SetWord(s, 4, kFrameBytes + 1); },
            "This stream has frames of 180225 bytes, more than the "
            "180224 bytes of a frame on this matrix\n"},
        RefusedCase{"HugeFrames",
                    [](std::string s) { return SetWord(s, 4, 0xFFFFFFFF); },
                    "This stream has frames of 4294967295 bytes, more than "
                    "the 180224 bytes of a frame on this matrix\n"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) {
      return std::string(info.param.name);
    });

TEST_F(StreamTest, RecordedOnTheStationPanelRefusedOnASmallerOne) {
  MemStreamIO io;
  Record(&io);
  // The arguments are rows, then columns, so this panel is 64 wide and 32 high, which the message
  // prints as 64x32.
  std::unique_ptr<RGBMatrix> small(InMemoryMatrix(32, 64));
  ASSERT_NE(small, nullptr);
  StreamReader reader(&io);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reader.GetNext(small->CreateFrameCanvas(), nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "This stream is for 128x64, can't play on 64x32. Please use the "
            "same settings for record/replay\n");
  // Rewinding clears the error. The reader is not tied to the canvas it refused; the size is
  // compared with the one passed in next.
  reader.Rewind();  // The stream itself is fine on its own matrix.
  EXPECT_TRUE(reader.GetNext(playback_, nullptr));
}

// The second frame's header claims 180220 bytes while its payload keeps all 180224. The reader
// must still step over the full payload to find the third header, and the failed call must leave
// the hold time at 1000.
TEST_F(StreamTest, FrameOfAnotherSizeIsSkippedAndPlaybackGoesOn) {
  MemStreamIO io;
  const std::string edited =
      SetWord(RecordedBytes(), FrameOffset(1) + 4, kFrameBytes - 4);
  io.Append(edited.data(), edited.size());
  StreamReader reader(&io);
  uint32_t hold = 0;
  ASSERT_TRUE(reader.GetNext(playback_, &hold));
  EXPECT_EQ(hold, kHoldTimes[0]);
  EXPECT_FALSE(reader.GetNext(playback_, &hold));
  EXPECT_EQ(hold, kHoldTimes[0]);
  EXPECT_EQ(Bytes(*playback_), Bytes(*frames_[0]));
  ASSERT_TRUE(reader.GetNext(playback_, &hold));
  EXPECT_EQ(hold, kHoldTimes[2]);
  EXPECT_EQ(Bytes(*playback_), Bytes(*frames_[2]));
}

// The reader takes every frame at the file header's size: a header that
// names smaller frames than were written leaves the frames unreadable.
TEST_F(StreamTest, FramesAreReadAtTheSizeTheFileHeaderNames) {
  MemStreamIO io;
  const std::string edited = SetWord(RecordedBytes(), 4, kFrameBytes - 4);
  io.Append(edited.data(), edited.size());
  StreamReader reader(&io);
  playback_->Clear();
  const std::string cleared = Bytes(*playback_);
  // One call more than there are frames. At 180220 bytes a frame, the second header is looked for
  // at 180284, four bytes before the real one at 180288, so the reader never falls back into step.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(reader.GetNext(playback_, nullptr)) << i;
  }
  EXPECT_EQ(Bytes(*playback_), cleared);
}

TEST_F(StreamTest, StreamCutShortEndsAtTheLastWholeFrame) {
  const std::string stream = RecordedBytes();
  const struct {
    size_t length;
    int whole_frames;
  } cuts[] = {
      {FrameOffset(0), 0},         // File header only.
      {FrameOffset(1) - 1, 0},     // One byte short of the first frame.
      {FrameOffset(1) + 16, 1},    // Inside the second frame's header.
      {FrameOffset(2) + 1000, 2},  // Inside the third frame's payload.
  };
  for (const auto &cut : cuts) {
    SCOPED_TRACE(cut.length);
    MemStreamIO io;
    io.Append(stream.data(), cut.length);
    StreamReader reader(&io);
    for (int i = 0; i < cut.whole_frames; ++i) {
      ASSERT_TRUE(reader.GetNext(playback_, nullptr));
      EXPECT_EQ(Bytes(*playback_), Bytes(*frames_[i]));
    }
    // Taken from the canvas and not from frames_, because with no whole frame it still shows what
    // the previous cut left there. A partly read payload must not reach it.
    const std::string shown = Bytes(*playback_);
    EXPECT_FALSE(reader.GetNext(playback_, nullptr));
    EXPECT_EQ(Bytes(*playback_), shown);
    // Completed, the same stream plays whole from the start.
    io.Append(stream.data() + cut.length, stream.size() - cut.length);
    // Needed after the failed read: as the refused streams show, appending the missing bytes does
    // not revive a reader by itself.
    reader.Rewind();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader.GetNext(playback_, nullptr));
  }
}

// Takes `room` bytes, then refuses everything.
class FullStreamIO : public MemStreamIO {
 public:
  explicit FullStreamIO(size_t room) : room_(room) {}
  // With 16 bytes of room, an append of 32 stores and returns 16, and the next one returns -1. A
  // writer thus meets both a short count and an outright error.
  ssize_t Append(const void *buf, size_t count) override {
    if (room_ == 0) return -1;
    const size_t taken = std::min(room_, count);
    room_ -= taken;
    return MemStreamIO::Append(buf, taken);
  }

 private:
  size_t room_;
};

// The rooms of 16, 48 and 1064 bytes run out in the file header, the first frame header and the
// first payload.
TEST_F(StreamTest, WriterReportsEveryFrameThatDidNotGoOutWhole) {
  const struct {
    const char *where;
    size_t room;
  } cases[] = {
      {"file header", 16},
      {"frame header", 32 + 16},
      {"payload", 32 + 32 + 1000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    FullStreamIO io(c.room);
    StreamWriter writer(&io);
    EXPECT_FALSE(writer.Stream(*frames_[0], 1));
    EXPECT_FALSE(writer.Stream(*frames_[1], 1));
  }
  // Room for exactly the file header and one frame, 180288 bytes: filling the last byte must still
  // count as success, and only the second frame fails.
  FullStreamIO exact(32 + 32 + kFrameBytes);
  StreamWriter writer(&exact);
  EXPECT_TRUE(writer.Stream(*frames_[0], 1));
  EXPECT_FALSE(writer.Stream(*frames_[1], 1));
}

}  // namespace
}  // namespace rgb_matrix
