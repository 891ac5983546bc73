/*
 * Keeps a PNG of what the panel shows, with a JSON status file beside it, up to date from a
 * background thread. Start checks the request and launches the thread; Run then calls Check once
 * per interval, which copies the frame on display, compares it with the last one published and
 * writes files only when there is something new or a heartbeat is due. The destructor sets stop_
 * and waits while a last Check reports that the picture is no longer running. The mutex guards
 * stop_ and pictures_; the frame buffers and timestamps are worked on by the publisher thread
 * alone.
 */
#include "live-picture.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace rgb_matrix {
namespace internal {

namespace {

// Counts for the whole process, across all live pictures and their threads, hence atomic.
std::atomic<uint64_t> pictures_written{0};

double WallSeconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

bool EndsWith(const std::string &s, const char *suffix) {
  const size_t n = strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// "a.png" gives ".", "/a.png" gives "/" and "/srv/a.png" gives "/srv".
std::string Folder(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for JSON: the picture's own file name, escaped.
std::string JsonString(const std::string &s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string *>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char *>(data), length);
}

// The publisher gives way to everything else on the machine (the lowest
// nice value, not SCHED_IDLE: a busy machine would starve it for good).
void LowestPriority() {
  // Linux applies the nice value to the single thread whose id is given, so the refresh thread
  // keeps its own priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

}  // namespace

uint64_t LivePicturesWritten() { return pictures_written.load(); }

bool EncodePng(const PanelPicture &picture, std::string *out) {
  out->clear();
  if (picture.width <= 0 || picture.height <= 0) return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero. The block
  // is skipped, ok is still false and the structures are freed below.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, out, AppendPng, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
      // Rows are packed without padding, 3 bytes a pixel: at a width of 128, row 2 starts at byte
      // 768.
      png_write_row(png, const_cast<png_bytep>(
                             &picture.rgb[static_cast<size_t>(y) * picture.width * 3]));
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok;
}

// Puts the data in a new file and renames it over the old one, so a reader finds either the old
// content or the new, never half of it. On failure the old file is untouched and why holds the
// reason.
bool ReplaceFile(const std::string &path, const std::string &data,
                 std::string *why) {
  struct stat st;
  // lstat looks at a symbolic link itself, where stat would follow it. A path that does not exist
  // yet is fine; other errors end here.
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      *why = "is a symbolic link";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *why = "is not a regular file";
      return false;
    }
    if (st.st_uid != geteuid()) {
      *why = "belongs to another user";
      return false;
    }
    if (st.st_nlink > 1) {
      *why = "has other hard links";
      return false;
    }
  } else if (errno != ENOENT) {
    *why = strerror(errno);
    return false;
  }
  // mkostemp creates with O_CREAT | O_EXCL: nothing planted under the
  // fresh name is written through.
  std::string temp = path + ".XXXXXX";
  // The temporary file sits in the same folder because rename cannot cross file systems.
  const int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("can't create a file beside it: ") + strerror(errno);
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    // write may take only part of the data, so the loop goes on from where it stopped and repeats
    // a call that a signal interrupted.
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ok = false;
    }
  }
  // mkostemp makes the file readable by its owner only; 0644 lets programs of other users read it.
  ok = ok && fchmod(fd, 0644) == 0;
  if (!ok) *why = strerror(errno);
  // Some write errors show up only on close. The file is closed in any case, but an earlier reason
  // is not overwritten.
  if (close(fd) != 0 && ok) {
    ok = false;
    *why = strerror(errno);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    *why = strerror(errno);
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

// "/srv/panel.png" gives "/srv/panel.json"; a name without that ending just has .json added.
std::string LivePicture::StatusPath(const std::string &picture_path) {
  if (EndsWith(picture_path, ".png")) {
    return picture_path.substr(0, picture_path.size() - 4) + ".json";
  }
  return picture_path + ".json";
}

LivePicture *LivePicture::Start(const std::string &path, int interval_ms,
                                LivePictureSource source, std::string *error) {
  if (path.empty() || !EndsWith(path, ".png") || EndsWith(path, "/.png")) {
    *error = "the live picture needs a file name ending in .png (" + path + ")";
    return nullptr;
  }
  if (interval_ms < kMinIntervalMs || interval_ms > kMaxIntervalMs) {
    *error = "the live picture's interval is " + std::to_string(interval_ms) +
             " ms; it must be " + std::to_string(kMinIntervalMs) + " to " +
             std::to_string(kMaxIntervalMs) + " ms";
    return nullptr;
  }
  struct stat st;
  const std::string folder = Folder(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "the live picture's folder " + folder + " does not exist";
    return nullptr;
  }
  if (!source.mapping || !source.copy_shown || source.rows < 2 ||
      source.columns < 1) {
    *error = "the live picture has no frame to show";
    return nullptr;
  }
  LivePicture *live = new LivePicture(path, interval_ms, std::move(source));
  // Started only once the object is fully constructed, since Run uses its members at once.
  live->thread_ = std::thread(&LivePicture::Run, live);
  return live;
}

LivePicture::LivePicture(const std::string &path, int interval_ms,
                         LivePictureSource source)
    : path_(path),
      status_path_(StatusPath(path)),
      picture_name_(BaseName(path)),
      interval_ms_(interval_ms),
      source_(std::move(source)) {}

LivePicture::~LivePicture() {
  {
    // Set under the lock so that Run cannot test stop_, miss the notification and then sleep a
    // whole interval.
    std::lock_guard<std::mutex> l(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Gives false if the count is not reached in time. The count is of pictures this object has
// published since its start.
bool LivePicture::WaitForPictures(uint64_t count, int timeout_ms) {
  std::unique_lock<std::mutex> l(mutex_);
  return wake_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                        [&]() { return pictures_ >= count; });
}

void LivePicture::Run() {
  LowestPriority();
  std::unique_lock<std::mutex> l(mutex_);
  while (!stop_) {
    // Check takes the same mutex to count a picture, so holding it here would deadlock; file
    // writes would also block WaitForPictures.
    l.unlock();
    Check(true);
    l.lock();
    // Sleeps for the interval but wakes early for a stop. The predicate makes other notifications
    // on wake_ go back to sleep.
    wake_.wait_for(l, std::chrono::milliseconds(interval_ms_),
                   [&]() { return stop_; });
  }
  l.unlock();
  // Writes no picture, only the status with running set to false.
  Check(false);
}

void LivePicture::Report(const std::string &file, const std::string &why) {
  // Said once, not every interval: the journal of a station is on an SD card.
  const std::string report = file + ": " + why;
  // Only a repeat of the latest report is dropped; a different one in between lets it be printed
  // again.
  if (report == last_report_) return;
  last_report_ = report;
  fprintf(stderr, "Live picture: %s (not written)\n", report.c_str());
}

void LivePicture::Check(bool running) {
  int pwm_bits = 0;
  source_.copy_shown(&shown_, &pwm_bits);
  const double now = WallSeconds();
  bool changed = false;
  // The PWM bits are compared too, because the same plane words give another picture when a
  // different number of planes is shown.
  if (running && (pwm_bits != published_pwm_bits_ || shown_ != published_)) {
    const PanelPicture picture = FramePicture(
        FramePlanes{shown_.data(), source_.rows, source_.columns,
                    source_.parallel, pwm_bits},
        *source_.mapping, source_.showing);
    std::string png, why;
    if (!EncodePng(picture, &png)) {
      Report(path_, "could not encode the picture");
    } else if (!ReplaceFile(path_, png, &why)) {
      Report(path_, why);
    } else {
      // Swapping keeps the frame for comparison without copying it, and the old buffer is refilled
      // next time. It happens only after a successful write, so a failed picture is tried again at
      // the next interval.
      published_.swap(shown_);
      published_pwm_bits_ = pwm_bits;
      updated_ = now;
      changed = true;
      ++pictures_written;
    }
  }
  // An unchanged picture refreshes the status only once per heartbeat. The final call has running
  // false and so passes this line.
  if (!changed && running && now - status_written_ < kHeartbeatSeconds) return;
  if (updated_ == 0) return;  // No picture yet: nothing to describe.
  char numbers[256];
  snprintf(numbers, sizeof(numbers),
           "\"width\": %d, \"height\": %d, \"updated\": %.3f, "
           "\"checked\": %.3f, \"heartbeat\": %d, \"interval_ms\": %d, "
           "\"running\": %s}\n",
           source_.columns, source_.rows * source_.parallel, updated_, now,
           kHeartbeatSeconds, interval_ms_, running ? "true" : "false");
  const std::string status =
      "{\"picture\": " + JsonString(picture_name_) + ", " + numbers;
  std::string why;
  if (ReplaceFile(status_path_, status, &why)) {
    // Left alone after a failure, so the next interval does not count the heartbeat as done.
    status_written_ = now;
  } else {
    Report(status_path_, why);
  }
  // Counted after the status file has been attempted, so a waiter is not released while that is
  // still being written.
  if (changed) {
    std::lock_guard<std::mutex> l(mutex_);
    ++pictures_;
  }
  wake_.notify_all();
}

}  // namespace internal
}  // namespace rgb_matrix
