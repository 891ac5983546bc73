// The live picture: computed from the frame on display, it is the picture
// the virtual panel shows of the same frame; it is written safely, only when
// the frame changed, and says when the program stopped.
// test-label: thread
#include "live-picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framebuffer-internal.h"
#include "hardware-mapping.h"
#include "panel-picture.h"
#include "srgb.h"
#include "testing/emulated-matrix.h"
#include "testing/output-fixtures.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using internal::LivePicture;
using internal::LivePictureSource;
using internal::ReplaceFile;
using testing_support::TestBoard;
using testing_support::InChild;
using testing_support::Png;
using testing_support::ReadFile;
using testing_support::ReadPng;
using testing_support::StartEmulatedMatrix;
using testing_support::TempDir;
using testing_support::WaitRefreshes;

// Waits until `path` is a picture of width x height whose file differs from
// `not_inode` (0: any).
bool WaitForPicture(const std::string &path, int width, int height, Png *png,
                    ino_t not_inode = 0, int timeout_ms = 10000) {
  // Only the sleeps are counted, so the real wait can exceed timeout_ms by the time spent reading
  // files. The default of 10000 allows 500 attempts.
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    struct stat st;
    // A missing file, an unreadable PNG and a picture of another size all mean "not yet", so the
    // loop goes on. The pixels are not looked at: callers must make sure that the frame they want
    // is on display before they wait.
    if (stat(path.c_str(), &st) == 0 && st.st_ino != not_inode &&
        ReadPng(path, png) && png->width == width && png->height == height) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fprintf(stderr, "no picture %s of %dx%d\n", path.c_str(), width, height);
  return false;
}

// Returns 0 when the file cannot be read, the value that WaitForPicture() takes as "any file".
ino_t Inode(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// -- The picture of the frame is the virtual panel's picture.

struct PanelCase {
  // Becomes part of the test's name, so it must be unique among the cases and consist of letters
  // and digits.
  const char *name;
  const char *mapping;
  int rows, cols, parallel;
  int row_address_type;
  int multiplexing;
  const char *pixel_mapper;
  // A dither_bits other than 0 also changes the comparison: LiveEqualsPanel() then expects the
  // light averaged over several refreshes instead of a single picture.
  int pwm_bits, dither_bits;
  int slowdown;
  int tolerance;  // Steps per channel (0: the same picture).
};
// gtest finds this by the argument's type and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const PanelCase &c, std::ostream *os) { *os << c.name; }

// The board column: a Pi 1-4 board and the Pi 5.
const char *const kBoards[] = {"pi3", "pi5"};

// Each channel follows its own formula, so swapped channels or shifted rows change the picture. At
// (3, 2) the values are 111 + 22 = 133, 15 + 106 = 121 and 9 + 58 + 7 = 74. The second channel is
// full on every other 8 x 8 block, for example at (8, 0).
uint8_t Pattern(int x, int y, int channel) {
  switch (channel) {
    case 0: return (x * 37 + y * 11) & 255;
    case 1: return ((x / 8 + y / 8) & 1) ? 255 : (x * 5 + y * 53) & 255;
    default: return (x * x + y * 29 + 7) & 255;
  }
}

// Shows the pattern on an emulated board and compares the published PNG with what the virtual
// panel displays, channel by channel. The directory and the board are declared first, so they
// outlive the matrix, which is deleted before the function returns its result.
bool LiveEqualsPanel(const PanelCase &c, const std::string &board_name) {
  TempDir dir;
  TestBoard board("board=" + board_name);
  CHILD_EXPECT(board.ok());
  RGBMatrix::Options o;
  o.hardware_mapping = c.mapping;
  o.rows = c.rows;
  o.cols = c.cols;
  o.parallel = c.parallel;
  o.row_address_type = c.row_address_type;
  o.multiplexing = c.multiplexing;
  o.pixel_mapper_config = c.pixel_mapper;
  o.pwm_bits = c.pwm_bits;
  o.pwm_dither_bits = c.dither_bits;
  RuntimeOptions rt;
  rt.gpio_slowdown = c.slowdown;
  RGBMatrix *matrix = StartEmulatedMatrix(o, rt);
  CHILD_EXPECT(matrix != nullptr);
  FrameCanvas *frame = matrix->CreateFrameCanvas();
  for (int y = 0; y < frame->height(); ++y) {
    for (int x = 0; x < frame->width(); ++x) {
      frame->SetPixel(x, y, Pattern(x, y, 0), Pattern(x, y, 1), Pattern(x, y, 2));
    }
  }
  // The swap waits for the refresh to take the frame, so the pattern is on display before
  // publishing begins. In the other order the first PNG could be the black start frame, and
  // WaitForPicture() would accept it by its size.
  matrix->SwapOnVSync(frame);
  const std::string path = dir.path() + "/panel.png";
  CHILD_EXPECT(matrix->PublishLivePicture(path.c_str(), 100));
  // Four refreshes hold one whole dithering cycle.
  CHILD_EXPECT(WaitRefreshes(6));
  int width = 0, height = 0;
  std::vector<uint8_t> panel;
  CHILD_EXPECT(internal::emulator::Picture(&width, &height, &panel));
  const internal::emulator::PanelLight light = internal::emulator::Light(4);
  Png live;
  // The size comes from the panel's picture, not from the options, since multiplexing and mappers
  // can change it. Equal sizes also let one index run through both pictures below.
  CHILD_EXPECT(WaitForPicture(path, width, height, &live));
  int bad = 0;
  for (size_t i = 0; i < panel.size(); ++i) {
    // Over a dithering cycle where planes differ between refreshes.
    const int expected = c.dither_bits == 0
                             ? panel[i]
                             : internal::EncodeSrgb(light.light[i] / light.full);
    // bad++ is reached only for a channel beyond the tolerance, and then it counts each one, while
    // the message is limited to the first five.
    if (abs(live.rgb[i] - expected) > c.tolerance && bad++ < 5) {
      // Three channels make one pixel. With a width of 128, i = 388 is pixel 129, channel 1, and
      // is printed as (1,1).
      const int pixel = static_cast<int>(i / 3);
      fprintf(stderr, "(%d,%d) channel %d: live %d, panel %d\n", pixel % width,
              pixel / width, static_cast<int>(i % 3), live.rgb[i], expected);
    }
  }
  delete matrix;
  return bad == 0;
}

class LivePanelTest
    : public ::testing::TestWithParam<std::tuple<PanelCase, const char *>> {};

// Each combination runs in its own child process, so the board and the hardware mapping chosen for
// one do not carry over to the next.
TEST_P(LivePanelTest, EqualsTheVirtualPanelsPicture) {
  InChild([]() {
    return LiveEqualsPanel(std::get<0>(GetParam()), std::get<1>(GetParam()));
  });
}

// Five panels on two boards make ten tests. The cases with one PWM bit must match exactly; those
// with eleven bits may differ by one step per channel.
INSTANTIATE_TEST_SUITE_P(
    Panels, LivePanelTest,
    ::testing::Combine(::testing::Values(
        // The station: 64 x 128, ABC shift-register rows, one PWM bit.
        PanelCase{"Station", "brizel_pinout", 64, 128, 1, 3, 0, nullptr, 1, 0,
                  4, 0},
        PanelCase{"ElevenBits", "regular", 32, 64, 1, 0, 0, nullptr, 11, 0, 1, 1},
        PanelCase{"ThreeChainsDither2", "regular", 16, 32, 3, 0, 0, nullptr, 11,
                  2, 1, 1},
        PanelCase{"DirectLinesDither1", "regular", 8, 32, 2, 2, 0, nullptr, 11,
                  1, 0, 1},
        PanelCase{"RotatedStripes", "regular", 32, 32, 1, 1, 1, "Rotate:90", 1,
                  0, 1, 0}),
        ::testing::ValuesIn(kBoards)),
    [](const ::testing::TestParamInfo<LivePanelTest::ParamType> &info) {
      // Gives names such as Station_pi3. gtest accepts only letters, digits and underscores here,
      // and no name twice.
      return std::string(std::get<0>(info.param).name) + "_" +
             std::get<1>(info.param);
    });

// -- The publisher, on a frame the test hands it.

// One 32 x 16 chain of the regular mapping; the test sets the words.
class FakeFrame {
 public:
  // 16 rows are scanned as 8 pairs, each with kBitPlanes planes of 32 columns. All words start at
  // zero, a dark panel.
  FakeFrame() : words_(8 * internal::kBitPlanes * 32, 0) {
    // Has to come before hardware_mapping() is read below, because LightRed() takes the bit for
    // red from that mapping.
    internal::Framebuffer::InitHardwareMapping("regular");
    source_.rows = 16;
    source_.columns = 32;
    source_.parallel = 1;
    source_.mapping = internal::Framebuffer::hardware_mapping();
    source_.showing.plane_ns = internal::PlaneTimings(130, 0);
    // The callback holds this, so a FakeFrame must outlive the LivePicture that was started with
    // its source. The lock keeps the publisher from copying words while the test changes them, and
    // the count lets a test see how often the frame was looked at.
    source_.copy_shown = [this](std::vector<gpio_bits_t> *words, int *bits) {
      std::lock_guard<std::mutex> l(mutex_);
      *words = words_;
      *bits = 1;
      ++copies_;
    };
  }
  // Lights red on LED (x, 0) in the one plane that one PWM bit shows.
  void LightRed(int x) {
    std::lock_guard<std::mutex> l(mutex_);
    // The words run by row pair, then plane, then column. Row pair 0 adds nothing, so with 11
    // planes x = 5 is word 10 x 32 + 5 = 325. The bit is added with |=, so LEDs lit earlier stay
    // lit.
    words_[(internal::kBitPlanes - 1) * 32 + x] |= source_.mapping->p0_r1;
  }
  int copies() {
    std::lock_guard<std::mutex> l(mutex_);
    return copies_;
  }
  const LivePictureSource &source() const { return source_; }

 private:
  std::mutex mutex_;
  std::vector<gpio_bits_t> words_;
  int copies_ = 0;
  LivePictureSource source_;
};

TEST(LivePictureTest, WritesOnlyWhenTheFrameChangesAndSaysWhenItStops) {
  TempDir dir;
  const std::string path = dir.path() + "/panel.png";
  const std::string status = dir.path() + "/panel.json";
  FakeFrame frame;
  std::string error;
  LivePicture *live = LivePicture::Start(path, 100, frame.source(), &error);
  ASSERT_NE(live, nullptr) << error;
  // The number is a total since Start(), not a number of further pictures; that is why the test
  // asks for 2 after the first change.
  ASSERT_TRUE(live->WaitForPictures(1, 5000));
  Png png;
  ASSERT_TRUE(ReadPng(path, &png));
  EXPECT_EQ(png.width, 32);
  EXPECT_EQ(png.height, 16);
  EXPECT_EQ(png.rgb, std::vector<uint8_t>(32 * 16 * 3, 0));
  const std::string first_status = ReadFile(status);
  EXPECT_NE(first_status.find("\"picture\": \"panel.png\""), std::string::npos)
      << first_status;
  EXPECT_NE(first_status.find("\"running\": true"), std::string::npos);
  EXPECT_NE(first_status.find("\"width\": 32, \"height\": 16"), std::string::npos);

  // Looked at every interval, rewritten never while nothing changes.
  const ino_t unchanged = Inode(path);
  const int copies = frame.copies();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // 700 ms at one look per 100 ms gives about seven copies. The range of 3 to 9 leaves room for a
  // slow or busy machine.
  EXPECT_GE(frame.copies() - copies, 3);
  EXPECT_LE(frame.copies() - copies, 9);
  // A rewritten picture would be expected to show up as another inode, even if its pixels were the
  // same.
  EXPECT_EQ(Inode(path), unchanged);
  EXPECT_EQ(ReadFile(status), first_status);

  frame.LightRed(5);
  ASSERT_TRUE(live->WaitForPictures(2, 5000));
  ASSERT_TRUE(ReadPng(path, &png));
  // Offset 15 is the red of LED (5, 0) and 16 its green. Offset 12 is the red of the LED to its
  // left, and 111 that of the LED below it.
  EXPECT_EQ(png.rgb[5 * 3], 255);
  EXPECT_EQ(png.rgb[5 * 3 + 1], 0);
  EXPECT_EQ(png.rgb[4 * 3], 0);
  EXPECT_EQ(png.rgb[(32 + 5) * 3], 0);  // Not the row below.

  // Deleting the publisher is what writes the final status, so the file can only be read for
  // "running": false after this line.
  delete live;
  const std::string last_status = ReadFile(status);
  EXPECT_NE(last_status.find("\"running\": false"), std::string::npos)
      << last_status;
  EXPECT_TRUE(ReadPng(path, &png));  // The last picture stays.
  EXPECT_EQ(png.rgb[5 * 3], 255);
}

TEST(LivePictureTest, WritesAtMostOncePerInterval) {
  TempDir dir;
  const std::string path = dir.path() + "/panel.png";
  FakeFrame frame;
  std::string error;
  LivePicture *live = LivePicture::Start(path, 200, frame.source(), &error);
  ASSERT_NE(live, nullptr) << error;
  ASSERT_TRUE(live->WaitForPictures(1, 5000));
  // A frame that changes far more often than the interval.
  const auto start = std::chrono::steady_clock::now();
  int x = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    frame.LightRed(x++ % 32);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // 1 s at one picture per 200 ms: five, six with the edges; two at least.
  EXPECT_FALSE(live->WaitForPictures(1 + 7, 0));
  // A timeout of 0 asks about the pictures written so far without waiting. The first picture is
  // part of the count, hence the 1 in both numbers.
  EXPECT_TRUE(live->WaitForPictures(1 + 2, 0));
  delete live;
}

// Each case breaks one rule and keeps the others. 99 and 3600001 lie one step outside the allowed
// interval.
TEST(LivePictureTest, RefusesPathsItCannotKeep) {
  TempDir dir;
  FakeFrame frame;
  struct Case {
    std::string path;
    int interval_ms;
    const char *message;
  } cases[] = {
      {dir.path() + "/panel.jpg", 1000, "ending in .png"},
      {dir.path() + "/missing/panel.png", 1000, "does not exist"},
      {dir.path() + "/panel.png", 99, "100 to 3600000"},
      {dir.path() + "/panel.png", 3600001, "100 to 3600000"},
  };
  for (const Case &c : cases) {
    std::string error;
    LivePicture *live =
        LivePicture::Start(c.path, c.interval_ms, frame.source(), &error);
    EXPECT_EQ(live, nullptr) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Does nothing for the expected null. Should Start() succeed against expectation, this stops
    // the publisher before frame goes out of scope.
    delete live;
  }
}

TEST(LivePictureTest, ReplacesOnlyItsOwnRegularFiles) {
  TempDir dir;
  const std::string target = dir.path() + "/secret";
  ASSERT_EQ(system(("echo secret > " + target).c_str()), 0);
  const std::string link = dir.path() + "/link.png";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string hard = dir.path() + "/hard.png";
  // The :: is needed because the local string named link hides the function.
  ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
  const std::string folder = dir.path() + "/folder.png";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  struct Case {
    std::string path;
    const char *why;
  } cases[] = {{link, "symbolic link"},
               {hard, "other hard links"},
               {folder, "not a regular file"}};
  for (const Case &c : cases) {
    std::string why;
    // Every refusal must come with its reason, and the check after the loop shows that nothing was
    // written through either link to the target.
    EXPECT_FALSE(ReplaceFile(c.path, "new", &why)) << c.path;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  EXPECT_EQ(ReadFile(target), "secret\n");
  // Only root can give a file to another user. Root could also write to that file, so the refusal
  // has to come from ReplaceFile() itself and not from the file's permissions.
  if (geteuid() == 0) {
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string theirs = dir.path() + "/theirs.png";
    ASSERT_EQ(system(("echo theirs > " + theirs).c_str()), 0);
    ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    std::string why;
    EXPECT_FALSE(ReplaceFile(theirs, "new", &why));
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
    EXPECT_EQ(ReadFile(theirs), "theirs\n");
  }
  // A file of our own is replaced whole and readable by all; nothing else
  // is left in the folder.
  const std::string own = dir.path() + "/own.png";
  std::string why;
  ASSERT_TRUE(ReplaceFile(own, "first", &why)) << why;
  // The first call creates the file and this one replaces it. The shorter or longer old content
  // must not show through in what is read back.
  ASSERT_TRUE(ReplaceFile(own, "second", &why)) << why;
  EXPECT_EQ(ReadFile(own), "second");
  struct stat st;
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // No temporary file is left beside the pictures.
  const std::string listing = dir.path() + "/listing";
  // The shell creates the listing in the same folder before ls runs, so it lists itself. That does
  // no harm, as the search is for ".png." with something after the suffix.
  ASSERT_EQ(system(("ls " + dir.path() + " > " + listing).c_str()), 0);
  EXPECT_EQ(ReadFile(listing).find(".png."), std::string::npos)
      << ReadFile(listing);
}

// -- The flags and options.

TEST(LivePictureTest, FlagsSetTheOptions) {
  // One flag carries its value after "=", the other as the next argument. Both are removed
  // together with their values, which takes argc from 5 to 2: the program's name and "rest".
  const char *args[] = {"prog", "--led-live-picture-interval=2500",
                        "--led-live-picture", "/srv/www/panel.png", "rest"};
  int argc = 5;
  char **argv = const_cast<char **>(args);
  RGBMatrix::Options o;
  EXPECT_EQ(o.live_picture, nullptr);
  EXPECT_EQ(o.live_picture_interval_ms, 1000);
  ASSERT_TRUE(ParseOptionsFromFlags(&argc, &argv, &o, nullptr));
  EXPECT_STREQ(o.live_picture, "/srv/www/panel.png");
  EXPECT_EQ(o.live_picture_interval_ms, 2500);
  EXPECT_EQ(argc, 2);
  std::string err;
  EXPECT_TRUE(o.Validate(&err)) << err;
  o.live_picture_interval_ms = 50;
  // 50 is below the minimum of 100, which counts only while a live picture is set.
  EXPECT_FALSE(o.Validate(&err));
  EXPECT_NE(err.find("--led-live-picture-interval"), std::string::npos) << err;
  o.live_picture = nullptr;  // Off: the interval does not matter.
  err.clear();
  EXPECT_TRUE(o.Validate(&err)) << err;
}

// The matrix starts the picture after it has dropped root: the files are
// the program user's.
TEST(LivePictureTest, WrittenAsTheUserTheProgramBecomes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop it";
  TempDir dir;
  const passwd *daemon_user = getpwnam("daemon");
  ASSERT_NE(daemon_user, nullptr);
  // The user the program becomes must be able to pass through this directory to reach www inside
  // it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string web = dir.path() + "/www";
  ASSERT_EQ(mkdir(web.c_str(), 0755), 0);
  // The picture is created as a new file after root is gone, so that user needs write access to
  // the folder itself.
  ASSERT_EQ(chown(web.c_str(), daemon_user->pw_uid, daemon_user->pw_gid), 0);
  const std::string path = web + "/panel.png";
  // Dropping root cannot be undone, so it happens in a child. The test process keeps its rights
  // and can remove the directory, including the files that daemon owns.
  InChild([&]() {
    TestBoard board;
    CHILD_EXPECT(board.ok());
    RGBMatrix::Options o;
    o.rows = 16;
    o.cols = 32;
    // The option only points at the text of path, which lives in the enclosing test and so
    // outlasts the matrix.
    o.live_picture = path.c_str();
    o.live_picture_interval_ms = 100;
    RuntimeOptions rt;
    rt.drop_privileges = 1;
    RGBMatrix *matrix = RGBMatrix::CreateFromOptions(o, rt);
    CHILD_EXPECT(matrix != nullptr);
    Png png;
    CHILD_EXPECT(WaitForPicture(path, 32, 16, &png));
    struct stat st;
    CHILD_EXPECT(stat(path.c_str(), &st) == 0);
    CHILD_EXPECT(st.st_uid == daemon_user->pw_uid);
    delete matrix;
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
