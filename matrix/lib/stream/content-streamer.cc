// Frame streams: a file header, then frames of a 32-byte header and the
// frame's raw bit planes, all in the machine's byte order.
#include "content-streamer.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "led-matrix.h"

namespace rgb_matrix {
namespace {

constexpr uint32_t kFileMagicValue = 0xED0C5A48;
constexpr uint32_t kFrameMagicValue = 0x12345678;

struct FileHeader {
  uint32_t magic;
  uint32_t buf_size;
  uint32_t width;
  uint32_t height;
  uint64_t future_use1;
  uint64_t is_wide_gpio : 1;
  uint64_t flags_future_use : 63;
};
static_assert(sizeof(FileHeader) == 32, "file header is 32 bytes");

struct FrameHeader {
  uint32_t magic;
  uint32_t size;
  uint32_t hold_time_us;
  uint32_t future_use1;
  uint64_t future_use2;
  uint64_t future_use3;
};
static_assert(sizeof(FrameHeader) == 32, "frame header is 32 bytes");

// Where a frame is read into the reader's buffer: its header ends, and its
// payload starts, on a cache line, so that copying the payload into the
// frame reads whole lines (3 to 7 % quicker than at the allocator's 16).
constexpr size_t kCacheLine = 64;
char *FrameHeaderAt(char *buffer) {
  const uintptr_t payload =
      reinterpret_cast<uintptr_t>(buffer) + sizeof(FrameHeader);
  return buffer + (kCacheLine - payload % kCacheLine) % kCacheLine;
}

// Repeats `transfer(offset, left)` until all `count` bytes have moved; false
// on an error or when a call moves nothing (a read at the end of the data).
template <typename Transfer>
bool TransferAll(size_t count, Transfer transfer) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = transfer(done, count - done);
    if (n <= 0) return false;
    done += std::min(count - done, static_cast<size_t>(n));
  }
  return true;
}

bool FullAppend(StreamIO *io, const void *buf, size_t count) {
  const char *p = static_cast<const char *>(buf);
  return TransferAll(count, [io, p](size_t offset, size_t left) {
    return io->Append(p + offset, left);
  });
}

bool FullRead(StreamIO *io, void *buf, size_t count) {
  char *p = static_cast<char *>(buf);
  return TransferAll(count, [io, p](size_t offset, size_t left) {
    return io->Read(p + offset, left);
  });
}

}  // namespace

FileStreamIO::FileStreamIO(int fd) : fd_(fd) {
  // Replay reads the file front to back; let the kernel read ahead.
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileStreamIO::~FileStreamIO() { close(fd_); }

void FileStreamIO::Rewind() { lseek(fd_, 0, SEEK_SET); }

ssize_t FileStreamIO::Read(void *buf, size_t count) {
  return read(fd_, buf, count);
}

ssize_t FileStreamIO::Append(const void *buf, size_t count) {
  return write(fd_, buf, count);
}

void MemStreamIO::Rewind() { pos_ = 0; }

ssize_t MemStreamIO::Read(void *buf, size_t count) {
  const size_t n = std::min(count, buffer_.size() - pos_);
  if (n > 0) memcpy(buf, buffer_.data() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t MemStreamIO::Append(const void *buf, size_t count) {
  buffer_.append(static_cast<const char *>(buf), count);
  return static_cast<ssize_t>(count);
}

StreamWriter::StreamWriter(StreamIO *io) : io_(io), header_written_(false) {}

bool StreamWriter::WriteFileHeader(const FrameCanvas &frame, size_t buf_size) {
  FileHeader header;
  memset(&header, 0, sizeof(header));
  header.magic = kFileMagicValue;
  header.buf_size = static_cast<uint32_t>(buf_size);
  header.width = static_cast<uint32_t>(frame.width());
  header.height = static_cast<uint32_t>(frame.height());
  header.is_wide_gpio = 0;  // Frames hold 32-bit GPIO words.
  // Written once per writer, even when it fails: the stream is not repaired.
  header_written_ = true;
  return FullAppend(io_, &header, sizeof(header));
}

bool StreamWriter::Stream(const FrameCanvas &frame, uint32_t hold_time_us) {
  const char *data;
  size_t len;
  frame.Serialize(&data, &len);  // The bit planes themselves, not a copy.

  bool complete = true;
  if (!header_written_) complete = WriteFileHeader(frame, len);

  FrameHeader header;
  memset(&header, 0, sizeof(header));
  header.magic = kFrameMagicValue;
  header.size = static_cast<uint32_t>(len);
  header.hold_time_us = hold_time_us;
  // A payload without its header would only make the stream unreadable.
  if (!FullAppend(io_, &header, sizeof(header))) return false;
  return FullAppend(io_, data, len) && complete;
}

StreamReader::StreamReader(StreamIO *io)
    : io_(io),
      frame_buf_size_(0),
      state_(STREAM_AT_BEGIN),
      header_frame_buffer_(NULL),
      header_frame_buffer_capacity_(0) {
  io_->Rewind();
}

StreamReader::~StreamReader() { delete[] header_frame_buffer_; }

void StreamReader::Rewind() {
  io_->Rewind();
  state_ = STREAM_AT_BEGIN;
}

bool StreamReader::ReadFileHeader(const FrameCanvas &frame) {
  FileHeader header;
  if (!FullRead(io_, &header, sizeof(header)) ||
      header.magic != kFileMagicValue) {
    state_ = STREAM_ERROR;
    return false;
  }
  if (header.width != static_cast<uint32_t>(frame.width()) ||
      header.height != static_cast<uint32_t>(frame.height())) {
    fprintf(stderr,
            "This stream is for %ux%u, can't play on %dx%d. Please use the "
            "same settings for record/replay\n",
            header.width, header.height, frame.width(), frame.height());
    state_ = STREAM_ERROR;
    return false;
  }
  if (header.is_wide_gpio) {
    fprintf(stderr,
            "This stream was written with %s GPIO width support but this "
            "library is compiled with %d bit GPIO width (see "
            "ENABLE_WIDE_GPIO_COMPUTE_MODULE setting in lib/Makefile)\n",
            "wide (64-bit)", 32);
    state_ = STREAM_ERROR;
    return false;
  }
  // No frame larger than the canvas's own can be played on it, so none is
  // ever buffered: the header alone must not decide how much is allocated.
  const char *own_data;
  size_t own_size;
  frame.Serialize(&own_data, &own_size);
  if (header.buf_size > own_size) {
    fprintf(stderr,
            "This stream has frames of %u bytes, more than the %zu bytes of a "
            "frame on this matrix\n",
            header.buf_size, own_size);
    state_ = STREAM_ERROR;
    return false;
  }
  frame_buf_size_ = header.buf_size;
  // Room to start the payload on a cache line (see FrameHeaderAt).
  const size_t needed = frame_buf_size_ + sizeof(FrameHeader) + kCacheLine;
  if (header_frame_buffer_capacity_ < needed) {
    delete[] header_frame_buffer_;
    header_frame_buffer_ = new char[needed];
    header_frame_buffer_capacity_ = needed;
  }
  state_ = STREAM_READING;
  return true;
}

bool StreamReader::GetNext(FrameCanvas *frame, uint32_t *hold_time_us) {
  if (state_ == STREAM_AT_BEGIN && !ReadFileHeader(*frame)) return false;
  if (state_ != STREAM_READING) return false;

  // Header and payload in one read loop; a stream cut inside a frame ends
  // here, at the last whole frame.
  char *const buffer = FrameHeaderAt(header_frame_buffer_);
  if (!FullRead(io_, buffer, sizeof(FrameHeader) + frame_buf_size_)) {
    return false;
  }
  FrameHeader header;
  memcpy(&header, buffer, sizeof(header));
  if (header.magic != kFrameMagicValue) {
    state_ = STREAM_ERROR;
    return false;
  }
  if (header.size != frame_buf_size_) return false;  // Skipped.
  if (hold_time_us) *hold_time_us = header.hold_time_us;
  return frame->Deserialize(buffer + sizeof(FrameHeader), frame_buf_size_);
}

}  // namespace rgb_matrix
