// Recording finished frames with their hold times into a byte stream, and
// playing such a stream back into frame canvases of the same geometry.
#ifndef RGBMATRIX_CONTENT_STREAMER_H
#define RGBMATRIX_CONTENT_STREAMER_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace rgb_matrix {

class FrameCanvas;

// The byte stream behind a writer or reader.
class StreamIO {
 public:
  virtual ~StreamIO() {}

  // Goes back to the start of the stream.
  virtual void Rewind() = 0;
  // Returns the bytes delivered, 0 at the end of the data, < 0 on error.
  virtual ssize_t Read(void *buf, size_t count) = 0;
  // Returns the bytes taken, < 0 on error.
  virtual ssize_t Append(const void *buf, size_t count) = 0;
};

// A stream in a file; owns the descriptor and closes it.
class FileStreamIO : public StreamIO {
 public:
  explicit FileStreamIO(int fd);
  ~FileStreamIO() override;

  void Rewind() override;
  ssize_t Read(void *buf, size_t count) override;
  ssize_t Append(const void *buf, size_t count) override;

 private:
  FileStreamIO(const FileStreamIO &) = delete;
  FileStreamIO &operator=(const FileStreamIO &) = delete;

  const int fd_;
};

// A stream in memory; starts empty. Appending does not move the read
// position.
class MemStreamIO : public StreamIO {
 public:
  MemStreamIO() : pos_(0) {}

  void Rewind() override;
  ssize_t Read(void *buf, size_t count) override;
  ssize_t Append(const void *buf, size_t count) override;

 private:
  std::string buffer_;
  size_t pos_;
};

// Writes frames, each with its hold time; the file header goes out once, in
// front of the first frame. Does not own the StreamIO.
class StreamWriter {
 public:
  explicit StreamWriter(StreamIO *io);

  // Returns false when not all of this frame's bytes could be written.
  bool Stream(const FrameCanvas &frame, uint32_t hold_time_us);

 private:
  bool WriteFileHeader(const FrameCanvas &frame, size_t buf_size);

  StreamIO *const io_;
  bool header_written_;
};

// Plays a stream back into frame canvases. Does not own the StreamIO.
class StreamReader {
 public:
  // Rewinds the StreamIO.
  explicit StreamReader(StreamIO *io);
  ~StreamReader();

  // Starts over with the file header.
  void Rewind();

  // Loads the next frame into `frame` and, if `hold_time_us` is not NULL, its
  // hold time. False at the end of the stream, on a frame that does not fit
  // and on a stream that is not playable on `frame`. A stream whose header
  // announces frames larger than `frame`'s own is not playable: the reader
  // never buffers more than one frame of the canvas it plays on.
  bool GetNext(FrameCanvas *frame, uint32_t *hold_time_us);

 private:
  enum State {
    STREAM_AT_BEGIN = 0,
    STREAM_READING = 1,
    STREAM_ERROR = 2,
  };

  StreamReader(const StreamReader &) = delete;
  StreamReader &operator=(const StreamReader &) = delete;

  bool ReadFileHeader(const FrameCanvas &frame);

  StreamIO *const io_;
  size_t frame_buf_size_;
  State state_;
  char *header_frame_buffer_;
  size_t header_frame_buffer_capacity_;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_CONTENT_STREAMER_H
