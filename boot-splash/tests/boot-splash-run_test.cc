// The boot-splash binary on the emulated board, with pictures made here.
#include <Magick++.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/program-run.h"

namespace {

using testing_support::MemoryCanvas;
using testing_support::ProgramRun;
using testing_support::ReadPanelPicture;

// Animation plus hold last about eight seconds; the picture is checked
// during the hold and the program then stopped.
constexpr int kPictureTimeoutMs = 30000;
// Also bounds the runs that end by themselves before any picture is loaded, such as a wrong
// argument count.
constexpr int kStopTimeoutMs = 5000;

// Run as root, the program decodes the picture as the user daemon: the
// station's folder lets that user in (its files are readable to all).
std::unique_ptr<ProgramRun> StartSplash(
    const testing_support::EmulatedStation &station,
    const std::vector<std::string> &args,
    const std::string &settings = "panel=fm6126a") {
  chmod(station.File("").c_str(), 0755);
  return station.Start(BOOT_SPLASH_BINARY, args, settings);
}

class BootSplashRun : public ::testing::Test {
 protected:
  std::unique_ptr<ProgramRun> Start(const std::vector<std::string> &args) {
    return StartSplash(station_, args);
  }
  std::string png() const { return station_.png(); }
  const testing_support::EmulatedStation station_{/*with_fonts=*/false};
};

// The panel after the reveal: the picture scaled as the program scales it,
// transparent pixels black, the rest of the panel black.
MemoryCanvas FinalFrame(const Magick::Image &picture) {
  Magick::Image scaled = picture;
  // Fits the picture inside 128 x 64 and keeps its aspect ratio: 64 x 32 grows to 128 x 64, while
  // 128 x 32 stays as it is and leaves rows 32 to 63 black.
  scaled.scale(Magick::Geometry(128, 64, 0, 0));
  MemoryCanvas frame(128, 64);
  for (int y = 0; y < int(scaled.rows()); ++y) {
    for (int x = 0; x < int(scaled.columns()); ++x) {
      const Magick::Color c = scaled.pixelColor(x, y);
      // Must match the threshold and the division by 257 in the program's own row copy, or the
      // comparison fails on correct output. 257 maps 16-bit channels to 8 bits: 65535 / 257 = 255.
      if (c.alphaQuantum() > 255) continue;
      frame.SetPixel(x, y, c.redQuantum() / 257, c.greenQuantum() / 257,
                     c.blueQuantum() / 257);
    }
  }
  return frame;
}

// Colour blocks of full channels, which one PWM bit shows exactly.
Magick::Image Blocks(int width, int height, bool transparent_right) {
  Magick::Image image(Magick::Geometry(width, height), Magick::Color(0, 0, 0));
  image.type(Magick::TrueColorType);
  // Without the matte channel the alpha set below would not count and the right half would be
  // opaque.
  if (transparent_right) image.matte(true);
  const Magick::Color colors[] = {
      Magick::Color(65535, 0, 0), Magick::Color(0, 65535, 0),
      Magick::Color(0, 0, 65535), Magick::Color(65535, 65535, 65535)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Four columns of colour, shifted by one in the lower half, so that swapped halves or rows
      // would be noticed. In a 128 x 64 picture, x = 100 and y = 40 give (3 + 1) % 4 = 0, which is
      // red.
      Magick::Color c = colors[(x * 4 / width + y * 2 / height) % 4];
      // In this quantum scale 0 is opaque and 65535 is fully transparent.
      if (transparent_right && x >= width / 2) c.alphaQuantum(65535);
      image.pixelColor(x, y, c);
    }
  }
  return image;
}

// One picture and what the program should say about it. The ending of `file` picks the format
// written, and `make` is a function so that the images are built inside the running test.
struct PictureCase {
  const char *name;
  const char *file;
  std::function<std::vector<Magick::Image>()> make;
  bool animated;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const PictureCase &c, std::ostream *os) { *os << c.name; }

class BootSplashPicture : public BootSplashRun,
                          public ::testing::WithParamInterface<PictureCase> {};

TEST_P(BootSplashPicture, RevealsThePictureHoldsItAndStopsOnSignal) {
  const PictureCase &c = GetParam();
  std::vector<Magick::Image> frames = c.make();
  const std::string path = station_.File(c.file);
  Magick::writeImages(frames.begin(), frames.end(), path);
  // What the file holds when read back (formats may quantise colours).
  std::vector<Magick::Image> stored;
  Magick::readImages(&stored, path);
  std::vector<Magick::Image> coalesced = stored;
  if (stored.size() > 1) {
    Magick::coalesceImages(&coalesced, stored.begin(), stored.end());
  }

  auto run = Start({path});
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(png(), FinalFrame(coalesced[0]),
                                            kPictureTimeoutMs, &why))
      << why;
  run->Signal(SIGTERM);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
  const std::string out = run->Stdout();
  EXPECT_EQ(out.find("Animated image detected, using first frame for boot "
                     "animation\n") != std::string::npos,
            c.animated)
      << out;
  for (const char *line :
       {"Starting boot split reveal animation...\n",
        "Displaying boot image for 5 seconds...\n",
        "Boot animation finished. Cleaning up and exiting...\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
}

// The cases cover scaling up, transparency, a picture lower than the panel and a file with two
// frames.
INSTANTIATE_TEST_SUITE_P(
    Pictures, BootSplashPicture,
    ::testing::Values(
        PictureCase{
            "OpaquePngScaledToThePanel", "blocks.png",
            [] { return std::vector<Magick::Image>{Blocks(64, 32, false)}; },
            false},
        PictureCase{
            "TransparentPixelsStayBlack", "half.png",
            [] { return std::vector<Magick::Image>{Blocks(128, 64, true)}; },
            false},
        PictureCase{
            "LowPictureLeavesBottomHalfBlack", "low.png",
            [] { return std::vector<Magick::Image>{Blocks(128, 32, false)}; },
            false},
        PictureCase{"AnimationShowsItsFirstCoalescedFrame", "moving.gif",
                    [] {
                      std::vector<Magick::Image> frames{
                          Blocks(128, 64, false),
                          Magick::Image(Magick::Geometry(16, 16),
                                        Magick::Color(65535, 65535, 0))};
                      frames[0].animationDelay(10);
                      frames[1].animationDelay(10);
                      // The second frame is a small yellow square at offset 8, 8. It should never
                      // reach the panel, because the program shows only the first frame.
                      frames[1].page(Magick::Geometry(16, 16, 8, 8));
                      return frames;
                    },
                    true}),
    [](const ::testing::TestParamInfo<PictureCase> &info) {
      // GoogleTest allows only letters, digits and underscores in these names, so a new case must
      // not use spaces or dashes.
      return std::string(info.param.name);
    });

// Rows revealed from each edge in a picture of the animation, or -1 when it
// is no split reveal of `full` (the halves differ, or the middle is not
// black).
int RevealedRows(const MemoryCanvas &panel, const MemoryCanvas &full) {
  const int height = full.height();
  const auto row_is = [&](int y, const MemoryCanvas *want) {
    for (int x = 0; x < full.width(); ++x) {
      const testing_support::Rgb c =
          want ? want->At(x, y) : testing_support::Rgb();
      if (!testing_support::SameColor(panel.At(x, y), c)) return false;
    }
    return true;
  };
  int top = 0, bottom = 0;
  while (top < height / 2 && row_is(top, &full)) ++top;
  while (bottom < height / 2 && row_is(height - 1 - bottom, &full)) ++bottom;
  if (top != bottom) return -1;
  for (int y = top; y < height - bottom; ++y) {
    if (!row_is(y, nullptr)) return -1;
  }
  return top;
}

// The size is compared first, as the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives -1 when the prefix is missing, so a check for >= 0 also proves that the line was printed.
// Reading stops at the first character that is no digit, here the space before "ms".
long NumberAfter(const std::string &text, const std::string &prefix) {
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return -1;
  return strtol(text.c_str() + at + prefix.size(), nullptr, 10);
}

TEST_F(BootSplashRun, PictureGrowsFromBothEdgesTowardsTheMiddle) {
  const std::string path = station_.File("blocks.png");
  Magick::Image picture = Blocks(128, 64, false);  // No black pixel.
  picture.write(path);
  const MemoryCanvas full = FinalFrame(picture);
  auto run = Start({path});
  ASSERT_TRUE(run->WaitForStdout("Starting boot split reveal animation...\n",
                                 kPictureTimeoutMs));
  std::vector<int> revealed;
  testing_support::WaitUntil(
      [&] {
        MemoryCanvas panel(0, 0);
        if (ReadPanelPicture(png(), &panel)) {
          revealed.push_back(RevealedRows(panel, full));
        }
        return run->Stdout().find("Boot animation completed") !=
               std::string::npos;
      },
      kPictureTimeoutMs);
  run->Signal(SIGTERM);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
  int partial = 0;
  for (size_t i = 0; i < revealed.size(); ++i) {
    ASSERT_GE(revealed[i], 0) << "picture " << i << " is no split reveal";
    if (i > 0) {
      EXPECT_GE(revealed[i], revealed[i - 1]) << "picture " << i;
    }
    if (revealed[i] > 0 && revealed[i] < 32) ++partial;
  }
  EXPECT_GT(partial, 0) << "no picture caught the reveal on its way";
}

// SIGHUP (a closed terminal) stops it like SIGTERM.
TEST(BootSplashStop, SignalDuringAnimationSkipsRestAndHold) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // A station of its own each time: its own output files.
    const testing_support::EmulatedStation station(/*with_fonts=*/false);
    const std::string path = station.File("blocks.png");
    Blocks(128, 64, false).write(path);
    auto run = StartSplash(station, {path});
    ASSERT_TRUE(run->WaitForStdout("Starting boot split reveal animation...\n",
                                   kPictureTimeoutMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run->Signal(signal_number);
    ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
    EXPECT_EQ(run->exit_code(), 0);
    const std::string out = run->Stdout();
    const long animation = NumberAfter(out, "Boot animation completed in ");
    const long total = NumberAfter(out, "Boot display completed. Total time: ");
    EXPECT_GE(animation, 0) << out;
    EXPECT_LT(animation, 2500) << out;
    EXPECT_GE(total, animation) << out;
    EXPECT_LT(total, 5000) << out;  // No hold.
    EXPECT_NE(out.find(" ms (3s animation + 5s display)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Boot animation finished. Cleaning up and exiting...\n"),
              std::string::npos);
  }
}

// Left alone, the reveal's 188 frames each sleep 16 ms (over 3 s in all,
// with the waits for vertical sync), the hold lasts 5 s, and the program
// ends by itself with the panel dark.
TEST_F(BootSplashRun, RevealsForThreeSecondsHoldsFiveAndEnds) {
  const std::string path = station_.File("blocks.png");
  Blocks(128, 64, false).write(path);
  const auto start = std::chrono::steady_clock::now();
  auto run = Start({path});
  ASSERT_TRUE(run->WaitForExit(kPictureTimeoutMs));
  const long wall_ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start)
          .count());
  EXPECT_EQ(run->exit_code(), 0);
  const std::string out = run->Stdout();
  const long animation = NumberAfter(out, "Boot animation completed in ");
  const long total = NumberAfter(out, "Boot display completed. Total time: ");
  EXPECT_GE(animation, 188 * 16) << out;
  EXPECT_LE(animation, 12000) << out;
  EXPECT_GE(total - animation, 5000) << out;
  EXPECT_LE(total - animation, 6500) << out;
  EXPECT_GE(wall_ms, 188 * 16 + 5000);
  MemoryCanvas panel(0, 0);
  ASSERT_TRUE(ReadPanelPicture(png(), &panel));
  EXPECT_EQ(128, panel.width());
  EXPECT_TRUE(panel.IsBlack()) << "the panel at exit";
}

TEST_F(BootSplashRun, FileThatIsNoPictureIsReportedAndExitsZero) {
  const std::string path = station_.File("notes.png");
  testing_support::WriteFile(path, "these are notes, not a picture\n");
  auto run = Start({path});
  ASSERT_TRUE(run->WaitForExit(kPictureTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
  const std::string err = run->Stderr();
  // GraphicsMagick's own text comes first, on a line of its own.
  EXPECT_TRUE(EndsWith(err, "\nFailed to load image\n")) << err;
  EXPECT_NE(err.find("notes.png"), std::string::npos) << err;
  EXPECT_EQ(run->Stdout().find("Starting"), std::string::npos);
  EXPECT_NE(run->Stdout().find(
                "Boot animation finished. Cleaning up and exiting...\n"),
            std::string::npos);
}

// A FIFO in the picture's place: nothing waits for a writer.
TEST_F(BootSplashRun, FifoInThePicturesPlaceIsRefusedAndExitsZero) {
  const std::string path = station_.File("splash.png");
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  auto run = Start({path});
  ASSERT_TRUE(run->WaitForExit(kPictureTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
  EXPECT_TRUE(EndsWith(run->Stderr(),
                       path + ": not a regular file\nFailed to load image\n"))
      << run->Stderr();
  EXPECT_NE(run->Stdout().find(
                "Boot animation finished. Cleaning up and exiting...\n"),
            std::string::npos);
}

// A link planted in the picture's place to a file only root may read: the
// picture is decoded as the user daemon, who is refused, so it never
// reaches the public panel.
TEST_F(BootSplashRun, PictureTheDecodingUserMayNotReadNeverReachesThePanel) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (decoding as daemon)";
  const std::string secret = station_.File("root-only.png");
  Blocks(128, 64, false).write(secret);
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string link = station_.File("boot.png");
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  auto run = Start({link});
  ASSERT_TRUE(run->WaitForExit(kPictureTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
  EXPECT_TRUE(EndsWith(run->Stderr(),
                       link + ": Permission denied\nFailed to load image\n"))
      << run->Stderr();
  EXPECT_EQ(run->Stdout().find("Starting"), std::string::npos) << run->Stdout();
  MemoryCanvas panel(0, 0);
  ASSERT_TRUE(ReadPanelPicture(png(), &panel));
  EXPECT_TRUE(panel.IsBlack());
}

TEST_F(BootSplashRun, MatrixThatCannotBeMadeExitsOne) {
  const std::string path = station_.File("blocks.png");
  // A valid picture, so that only the matrix can be the reason for the failure.
  Blocks(128, 64, false).write(path);
  // An emulated board with a setting it does not know never starts.
  auto run = station_.Start(BOOT_SPLASH_BINARY, {path}, "nosuchsetting=1");
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 1);
  EXPECT_TRUE(EndsWith(run->Stderr(), "Failed to create matrix\n"))
      << run->Stderr();
  // The matrix is checked before anything is written to standard output, so not even the closing
  // message appears.
  EXPECT_EQ(run->Stdout(), "");
}

TEST_F(BootSplashRun, WrongArgumentCountPrintsUsage) {
  // One argument too few and one too many; exactly one is accepted.
  const std::vector<std::string> cases[] = {{}, {"a.png", "b.png"}};
  for (const auto &args : cases) {
    auto run = Start(args);
    ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
    EXPECT_EQ(run->exit_code(), 1);
    // The whole error output is compared, with the binary's path as the program name because usage
    // prints argv[0].
    EXPECT_EQ(run->Stderr(), std::string("Usage: ") + BOOT_SPLASH_BINARY +
                                 " <image-filename>\n");
  }
}

TEST_F(BootSplashRun, HelpPrintsUsageAndLeavesThePanelAlone) {
  for (const char *help : {"--help", "-h"}) {
    // A matrix that cannot be made: asking for help must not make one.
    auto run = station_.Start(BOOT_SPLASH_BINARY, {help}, "nosuchsetting=1");
    ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
    EXPECT_EQ(run->exit_code(), 0) << help;
    EXPECT_EQ(run->Stdout(), std::string("Usage: ") + BOOT_SPLASH_BINARY +
                                 " <image-filename>\n");
    EXPECT_EQ(run->Stderr(), "") << help;
  }
}

}  // namespace

int main(int argc, char **argv) {
  // The tests make and read images in this process too, so GraphicsMagick is set up here before
  // any of them runs.
  Magick::InitializeMagick(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
