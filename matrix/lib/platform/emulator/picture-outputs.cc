#include "emulator/picture-outputs.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "emulator/output-file.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

PngOutput::~PngOutput() {
  if (fd_ >= 0) close(fd_);
}

bool PngOutput::Open(const std::string &path, int scale, std::string *error) {
  path_ = path;
  scale_ = scale;
  std::string why;
  struct stat st;
  created_ = lstat(path.c_str(), &st) != 0 && errno == ENOENT;
  fd_ = OpenOutputFile(path, /*terminal=*/false, &why);
  if (fd_ < 0) {
    *error = "RGB_MATRIX_EMULATOR: png=" + path + ": " + why;
    return false;
  }
  return true;
}

void PngOutput::RemoveIfNeverWritten() {
  if (fd_ < 0 || !created_ || written_) return;
  // Only the file made here: not one put in its place meanwhile.
  struct stat mine, there;
  if (fstat(fd_, &mine) == 0 && lstat(path_.c_str(), &there) == 0 &&
      mine.st_dev == there.st_dev && mine.st_ino == there.st_ino &&
      mine.st_size == 0) {
    unlink(path_.c_str());
  }
}

bool PngOutput::Encode(int fd, int width, int height,
                       const std::vector<uint8_t> &rgb) {
  FILE *file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const int w = width * scale_;
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Written from the refresh thread several times a second: fast over small.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, w, height * scale_, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < w; ++x) {
        memcpy(&row[x * 3], &rgb[(static_cast<size_t>(y) * width + x / scale_) * 3],
               3);
      }
      for (int k = 0; k < scale_; ++k) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return fclose(file) == 0 && ok;
}

void PngOutput::Write(int width, int height, const std::vector<uint8_t> &rgb) {
  if (fd_ < 0 || width <= 0 || height <= 0) return;
  // Readers see the old picture or the new one, never half of one. The new
  // one is written to a fresh file, so nothing planted under its name is
  // written through, and is readable by others only once complete.
  std::string temp;
  const int fd = CreateFileBeside(path_, &temp);
  if (fd >= 0) {
    // Kept open across the rename: once renamed it is the picture file, and
    // reopening it by name could fail if privileges are dropped meanwhile.
    const int renamed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (Encode(fd, width, height, rgb) && renamed >= 0 &&
        fchmod(renamed, 0644) == 0 &&
        rename(temp.c_str(), path_.c_str()) == 0) {
      close(fd_);
      fd_ = renamed;
      written_ = true;
      return;
    }
    if (renamed >= 0) close(renamed);
    unlink(temp.c_str());
  }
  // No right to make files here any more (privileges dropped): rewrite the
  // file opened earlier in place.
  if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return;
  const int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy >= 0 && Encode(copy, width, height, rgb)) written_ = true;
}

TerminalPreview::~TerminalPreview() {
  StopWriter();
  if (fd_ >= 0) close(fd_);
}

void TerminalPreview::Open(const std::string &tty) {
  std::string why;
  tty_ = tty;
  fd_ = OpenOutputFile(tty, /*terminal=*/true, &why);
  if (fd_ < 0) {
    fprintf(stderr,
            "RGB_MATRIX_EMULATOR: no terminal for the preview (%s: %s); "
            "running without it.\n",
            tty.c_str(), why.c_str());
  }
}

void TerminalPreview::Draw(int width, int height,
                           const std::vector<uint8_t> &rgb) {
  if (fd_ < 0 || rgb == drawn_) return;
  drawn_ = rgb;
  std::string text;
  char cell[64];
  int lines = 0;
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; ++x) {
      const uint8_t *top = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      static const uint8_t kBlack[3] = {0, 0, 0};
      const uint8_t *bottom =
          y + 1 < height ? &rgb[(static_cast<size_t>(y + 1) * width + x) * 3]
                         : kBlack;
      // Upper half block: foreground is the upper row, background the lower.
      snprintf(cell, sizeof(cell), "\033[38;2;%d;%d;%dm\033[48;2;%d;%d;%dm\u2580",
               top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
      text += cell;
    }
    text += "\033[0m\n";
    ++lines;
  }
  std::lock_guard<std::mutex> l(mutex_);
  if (stop_) return;
  // Made in this process (a forked child has no writer of its parent's).
  if (writer_ == nullptr || writer_process_ != getpid()) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writer_process_ = getpid();
    writer_ = new std::thread(&TerminalPreview::Write, this);
  }
  waiting_ = std::move(text);
  waiting_lines_ = lines;
  changed_.notify_all();
}

void TerminalPreview::Flush(int timeout_ms) {
  std::unique_lock<std::mutex> l(mutex_);
  changed_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                    [this] { return stop_ || (waiting_.empty() && !writing_); });
}

void TerminalPreview::Write() {
  std::unique_lock<std::mutex> l(mutex_);
  while (true) {
    changed_.wait(l, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) break;
    // Back to the top of the picture written before (not of one dropped).
    std::string text;
    if (lines_written_ > 0) {
      char up[32];
      snprintf(up, sizeof(up), "\r\033[%dA", lines_written_);
      text = up;
    }
    text += waiting_;
    waiting_.clear();
    lines_written_ = waiting_lines_;
    writing_ = true;
    l.unlock();
    const bool written = WriteAll(text);
    l.lock();
    writing_ = false;
    changed_.notify_all();
    if (!written) break;
  }
}

// False when the writer is to stop: asked to, or the terminal fails.
bool TerminalPreview::WriteAll(const std::string &text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      fprintf(stderr,
              "RGB_MATRIX_EMULATOR: terminal=%s can't be written (%s); the "
              "preview stops, the panel runs on.\n",
              tty_.c_str(), strerror(errno));
      std::lock_guard<std::mutex> l(mutex_);
      stop_ = true;
      return false;
    }
    // No room: wait for the terminal to read, or for the stop.
    struct pollfd waits[2] = {{fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) return false;
    if (waits[1].revents) return false;
  }
  return true;
}

void TerminalPreview::StopWriter() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  if (writer_ == nullptr || writer_process_ != getpid()) return;
  const char stop = 1;
  if (write(wake_[1], &stop, 1) < 0) {
  }
  writer_->join();
  delete writer_;
  writer_ = nullptr;
  close(wake_[0]);
  close(wake_[1]);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
