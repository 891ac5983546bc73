// What the emulated board writes: the PNG picture, the VCD trace, the
// terminal preview; its pacing; and its files after privileges are dropped.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "emulated-matrix.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing::OnOwnBoard;
using testing::TestBoard;

using testing_support::AsUser;
using testing_support::InChild;
using testing_support::ReadFile;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

class TempDir {
 public:
  TempDir() {
    char dir[] = "/tmp/emulator-outputs-XXXXXX";
    path_ = mkdtemp(dir);
  }
  ~TempDir() { EXPECT_EQ(system(("rm -rf " + path_).c_str()), 0); }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPng(const std::string &path, Png *png) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  png_infop info = png_create_info_struct(p);
  bool ok = false;
  if (setjmp(png_jmpbuf(p)) == 0) {
    png_init_io(p, f);
    png_read_info(p, info);
    png->width = png_get_image_width(p, info);
    png->height = png_get_image_height(p, info);
    ok = png_get_color_type(p, info) == PNG_COLOR_TYPE_RGB &&
         png_get_bit_depth(p, info) == 8;
    png->rgb.resize(size_t(png->width) * png->height * 3);
    for (int y = 0; ok && y < png->height; ++y)
      png_read_row(p, &png->rgb[size_t(y) * png->width * 3], nullptr);
  } else {
    ok = false;  // A damaged or half-written file.
  }
  png_destroy_read_struct(&p, &info, nullptr);
  fclose(f);
  return ok;
}

RGBMatrix::Options SmallOptions() {
  RGBMatrix::Options o;
  o.rows = 16;
  o.pwm_bits = 1;  // Lit channels are 255.
  return o;
}

// Red on the top half, blue below.
void DrawHalves(Canvas *c) {
  for (int y = 0; y < c->height(); ++y)
    for (int x = 0; x < c->width(); ++x)
      c->SetPixel(x, y, y < 8 ? 255 : 0, 0, y < 8 ? 0 : 255);
}

TEST(EmulatorOutputsTest, PngShowsThePanelScaledAndTheDarkFrameAtExit) {
  TempDir dir;
  const std::string png = dir.path() + "/panel.png";
  OnOwnBoard("refresh=200,scale=2,png=" + png, [&](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    DrawHalves(matrix);
    Png p;
    for (int i = 0; i < 200; ++i) {  // Rewritten a few times a second.
      usleep(10 * 1000);
      if (ReadPng(png, &p) && p.rgb[0] == 255) break;
    }
    CHILD_EXPECT(p.width == 64 && p.height == 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint8_t *px = &p.rgb[(y * 64 + x) * 3];
        const bool top = y < 16;
        CHILD_EXPECT(px[0] == (top ? 255 : 0) && px[1] == 0 &&
                     px[2] == (top ? 0 : 255));
      }
    }
    delete matrix;
    return true;
  });
  Png final_picture;
  ASSERT_TRUE(ReadPng(png, &final_picture));
  for (uint8_t v : final_picture.rgb) ASSERT_EQ(v, 0);
  EXPECT_NE(access((png + ".tmp").c_str(), F_OK), 0);
}

// The trace: header with 32 wires at 0, then changes in time order; the
// output-enable pulses of the hardware generator last their range ticks.
TEST(EmulatorOutputsTest, VcdTraceHoldsSetUpAndTheFirstRefreshes) {
  TempDir dir;
  const std::string vcd = dir.path() + "/panel.vcd";
  OnOwnBoard("vcdframes=1,vcd=" + vcd, [&](TestBoard &) {
    RGBMatrix::Options o = SmallOptions();
    o.pwm_bits = 11;
    RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    CHILD_EXPECT(WaitRefreshes(3));
    delete matrix;
    return true;
  });
  const std::string text = ReadFile(vcd);
  ASSERT_NE(text.find("$timescale 1 ns $end"), std::string::npos);
  std::map<char, int> wire;  // Identifier -> GPIO number.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && line != "$enddefinitions $end") {
    char id;
    int pin;
    if (sscanf(line.c_str(), "$var wire 1 %c gpio%d $end", &id, &pin) == 2)
      wire[id] = pin;
  }
  ASSERT_EQ(wire.size(), 32u);
  ASSERT_TRUE(std::getline(in, line) && line == "#0");
  ASSERT_TRUE(std::getline(in, line) && line == "$dumpvars");
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line[0], '0');
  }
  ASSERT_TRUE(std::getline(in, line) && line == "$end");
  uint64_t now = 0, oe_low_since = 0;
  int strobes = 0;
  std::set<uint64_t> pulse_lengths;
  std::map<int, int> level;
  while (std::getline(in, line)) {
    if (line[0] == '#') {
      const uint64_t t = std::stoull(line.substr(1));
      ASSERT_GT(t, now);
      now = t;
      continue;
    }
    ASSERT_EQ(line.size(), 2u) << line;
    ASSERT_TRUE(wire.count(line[1]));
    const int pin = wire[line[1]];
    const int value = line[0] - '0';
    ASSERT_NE(level[pin], value) << "no change on gpio" << pin;
    level[pin] = value;
    if (pin == 4 && value) ++strobes;
    if (pin == 18 && !value) oe_low_since = now;
    if (pin == 18 && value && oe_low_since) pulse_lengths.insert(now - oe_low_since);
  }
  // 8 double rows x 11 planes in the one refresh traced (and the start of
  // the next: the trace ends at the boundary).
  EXPECT_EQ(strobes, 8 * 11);
  std::set<uint64_t> expected;
  for (int p = 0; p < 11; ++p) expected.insert(128u << p);  // 64 ns ticks.
  EXPECT_EQ(pulse_lengths, expected);
}

TEST(EmulatorOutputsTest, TerminalPreviewDrawsTwoRowsPerCellInTrueColour) {
  TempDir dir;
  const std::string tty = dir.path() + "/tty";
  ASSERT_EQ(system(("touch " + tty).c_str()), 0);
  OnOwnBoard("refresh=200,terminal=" + tty, [&](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    DrawHalves(matrix);
    usleep(300 * 1000);
    delete matrix;
    return true;
  });
  const std::string text = ReadFile(tty);
  // Red over red on the upper cells, blue over blue below.
  EXPECT_NE(text.find("\033[38;2;255;0;0m\033[48;2;255;0;0m\u2580"), std::string::npos);
  EXPECT_NE(text.find("\033[38;2;0;0;255m\033[48;2;0;0;255m\u2580"), std::string::npos);
  // The last picture: eight lines of 32 cells.
  const size_t last = text.rfind("\r\033[8A");
  ASSERT_NE(last, std::string::npos);
  size_t lines = 0, cells = 0;
  for (size_t at = last; (at = text.find("\u2580", at)) != std::string::npos; at += 3) ++cells;
  for (size_t at = last; (at = text.find("\033[0m\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 8u);
  EXPECT_EQ(cells, 8u * 32);
}

TEST(EmulatorOutputsTest, WithoutTerminalItSaysSoOnceAndRuns) {
  EXPECT_EXIT(
      {
        internal::emulator::StartBoard("refresh=0,terminal=/nonexistent/tty");
        RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
        const bool ok = matrix && WaitRefreshes(3);
        delete matrix;
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "no terminal for the preview \\(/nonexistent/tty: No such file or "
      "directory\\); running without it");
}

// Programs the station starts (exec) don't inherit the board's output files.
TEST(EmulatorOutputsTest, OutputFilesCloseOnExec) {
  TempDir dir;
  ASSERT_EQ(system(("touch " + dir.path() + "/tty").c_str()), 0);
  InChild([&]() {
    CHILD_EXPECT(internal::emulator::StartBoard(
        "refresh=0,png=" + dir.path() + "/p.png,vcd=" + dir.path() +
        "/t.vcd,terminal=" + dir.path() + "/tty"));
    DIR *fds = opendir("/proc/self/fd");
    CHILD_EXPECT(fds != nullptr);
    int outputs = 0;
    while (const struct dirent *entry = readdir(fds)) {
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      char target[4096];
      const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      if (n <= 0) continue;
      if (std::string(target, n).rfind(dir.path() + "/", 0) != 0) continue;
      ++outputs;
      const int flags = fcntl(atoi(entry->d_name), F_GETFD);
      if (!(flags & FD_CLOEXEC))
        fprintf(stderr, "%.*s stays open across exec\n", int(n), target);
      CHILD_EXPECT(flags >= 0 && (flags & FD_CLOEXEC));
    }
    closedir(fds);
    CHILD_EXPECT(outputs == 3);
    return true;
  });
}

// refresh=HZ paces by sleeping: about HZ refreshes a second.
TEST(EmulatorOutputsTest, RefreshIsPaced) {
  OnOwnBoard("refresh=50", [](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    CHILD_EXPECT(WaitRefreshes(1));
    const uint64_t before = internal::emulator::CompletedRefreshes();
    usleep(1000 * 1000);
    const uint64_t refreshes = internal::emulator::CompletedRefreshes() - before;
    delete matrix;
    if (refreshes < 25 || refreshes > 60) {
      fprintf(stderr, "%llu refreshes in a second\n", (unsigned long long)refreshes);
      return false;
    }
    return true;
  });
}

// Output files are opened before privileges are dropped: the picture keeps
// coming from a folder the user "daemon" may not write.
TEST(EmulatorOutputsTest, PictureKeepsComingAfterPrivilegesAreDropped) {
  if (geteuid() != 0 || getpwnam("daemon") == nullptr)
    GTEST_SKIP() << "needs root and the user daemon";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  const std::string png = dir.path() + "/panel.png";
  // The child draws and keeps running; this process watches the picture it
  // rewrites, so that no rewrite is cut short by the child's end.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const bool ready = [&]() {
      CHILD_EXPECT(internal::emulator::StartBoard("refresh=200,png=" + png));
      RGBMatrix::Options o = SmallOptions();
      RuntimeOptions rt;
      RGBMatrix *matrix = StartEmulatedMatrix(o, rt);
      CHILD_EXPECT(matrix != nullptr);
      // StartEmulatedMatrix keeps root; drop here as a program would.
      const passwd *daemon_user = getpwnam("daemon");
      CHILD_EXPECT(setresgid(daemon_user->pw_gid, daemon_user->pw_gid,
                             daemon_user->pw_gid) == 0);
      CHILD_EXPECT(setresuid(daemon_user->pw_uid, daemon_user->pw_uid,
                             daemon_user->pw_uid) == 0);
      CHILD_EXPECT(access(dir.path().c_str(), W_OK) != 0);
      DrawHalves(matrix);
      return true;
    }();
    if (!ready) _exit(1);
    sleep(60);  // Until this test has seen the picture.
    _exit(0);
  }
  Png p;
  bool seen = false;
  int status = 0;
  for (int waited_ms = 0; !seen && waited_ms < 30000; waited_ms += 50) {
    if (waitpid(child, &status, WNOHANG) == child) break;  // Set-up failed.
    seen = ReadPng(png, &p) && p.width == 32 && p.rgb[0] == 255 &&  // Red top,
           p.rgb[(15 * 32) * 3 + 2] == 255;                 // blue bottom.
    if (!seen) usleep(50 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  EXPECT_TRUE(seen) << "no picture of red over blue in " << png;
}

// Where another local user may plant things: a folder of the user nobody,
// with a root-only file elsewhere that a root program must not overwrite.
class PlantedOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || getpwnam("nobody") == nullptr)
      GTEST_SKIP() << "needs root and the user nobody";
    const passwd *nobody = getpwnam("nobody");
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    shared_ = dir_.path() + "/shared";
    ASSERT_EQ(mkdir(shared_.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    victim_ = dir_.path() + "/root-only";
    std::ofstream(victim_) << kSecret;
    ASSERT_EQ(chmod(victim_.c_str(), 0600), 0);
  }
  std::string Victim() const { return ReadFile(victim_); }

  static constexpr const char *kSecret = "root's own\n";
  TempDir dir_;
  std::string shared_, victim_;
};

// png=PATH writes each picture to a fresh file beside PATH: a link planted
// under the name of a temporary file is never written through.
TEST_F(PlantedOutputs, PictureIsWrittenToAFreshFileNotThroughALink) {
  const std::string png = shared_ + "/panel.png";
  const std::string victim = victim_;
  ASSERT_TRUE(AsUser("nobody", [&]() {
    return symlink(victim.c_str(), (png + ".tmp").c_str()) == 0;
  }));
  OnOwnBoard("refresh=200,png=" + png, [&](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    DrawHalves(matrix);
    Png p;
    for (int i = 0; i < 300 && !(ReadPng(png, &p) && p.rgb[0] == 255); ++i)
      usleep(10 * 1000);
    CHILD_EXPECT(p.rgb.size() > 0 && p.rgb[0] == 255);
    delete matrix;
    return true;
  });
  EXPECT_EQ(Victim(), kSecret);
  struct stat st;
  ASSERT_EQ(lstat((png + ".tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(png.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Nothing left besides the picture and the planted link.
  DIR *d = opendir(shared_.c_str());
  ASSERT_NE(d, nullptr);
  std::set<std::string> names;
  while (const struct dirent *e = readdir(d)) names.insert(e->d_name);
  closedir(d);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "panel.png", "panel.png.tmp"}));
}

// Every output file refuses a link planted under its name, a file of
// another user and a hard link to another file, with a message, and writes
// nothing there. The hard link is made by this test: where the kernel
// protects hard links, nobody can't make one to a root-only file.
TEST_F(PlantedOutputs, OutputFilesRefuseWhatAnotherUserPlanted) {
  enum Planted { kSymlink, kFileOfNobody, kHardLink };
  const struct {
    const char *setting;
    Planted planted;
    const char *why;
  } kCases[] = {
      {"png", kSymlink, "is a symbolic link, refused"},
      {"png", kFileOfNobody, "belongs to another user, refused"},
      {"png", kHardLink, "has other hard links, refused"},
      {"vcd", kSymlink, "is a symbolic link, refused"},
      {"vcd", kFileOfNobody, "belongs to another user, refused"},
      {"vcd", kHardLink, "has other hard links, refused"},
      {"terminal", kSymlink, "is a symbolic link, refused"},
      {"terminal", kFileOfNobody, "belongs to another user, refused"},
      {"terminal", kHardLink, "has other hard links, refused"},
  };
  int n = 0;
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.setting) + ": " + c.why);
    const std::string path = shared_ + "/out" + std::to_string(n++);
    const std::string victim = victim_;
    if (c.planted == kHardLink) {
      ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
    } else {
      ASSERT_TRUE(AsUser("nobody", [&]() {
        if (c.planted == kSymlink) return symlink(victim.c_str(), path.c_str()) == 0;
        std::ofstream(path) << "nobody's own\n";
        return true;
      }));
    }
    const bool terminal = std::string(c.setting) == "terminal";
    const std::string message =
        terminal ? "no terminal for the preview \\(" + path + ": " + c.why +
                       "\\); running without it"
                 : std::string("RGB_MATRIX_EMULATOR: ") + c.setting + "=" +
                       path + ": " + c.why;
    EXPECT_EXIT(
        {
          const bool started = internal::emulator::StartBoard(
              "refresh=0," + std::string(c.setting) + "=" + path);
          RGBMatrix *matrix =
              started ? StartEmulatedMatrix(SmallOptions(), RuntimeOptions())
                      : nullptr;
          if (matrix) {
            DrawHalves(matrix);
            WaitRefreshes(3);
          }
          delete matrix;
          exit(started == terminal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), message);
    EXPECT_EQ(Victim(), kSecret);
    if (c.planted == kFileOfNobody) {
      EXPECT_EQ(ReadFile(path), "nobody's own\n");
    }
  }
}

}  // namespace
}  // namespace rgb_matrix
