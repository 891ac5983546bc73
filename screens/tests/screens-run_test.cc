// The three screen programs on the emulated board with a test station root.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "screen-layouts.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/program-run.h"

namespace {

using testing_support::EmulatedStation;
using testing_support::MemoryCanvas;
using testing_support::ScreenText;

// Longest wait for a picture. ScreenDuration also adds it to a program's own time as slack before
// giving up on its exit.
constexpr int kPictureTimeoutMs = 20000;
// The welcome screens sleep ten seconds; a stop signal ends that at once.
constexpr int kStopTimeoutMs = 4000;

// Shared ground for the tests below. The fonts loaded here draw only the expected pictures in the
// test process; the programs load their own from the station root, which is why a bare station can
// fail them while fonts_ is fine.
class ScreenRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fonts_.Load()); }
  // Draws the texts on a black canvas of the panel's size, 128 x 64, for comparison with what the
  // emulated board shows.
  MemoryCanvas Picture(const std::vector<ScreenText> &texts) {
    MemoryCanvas picture(128, 64);
    testing_support::DrawScreenTexts(fonts_, texts, &picture);
    return picture;
  }
  testing_support::BuildFonts fonts_;
  EmulatedStation station_;
};

// Waiting for the picture before the signal proves that the program drew it; a signal sent at once
// could end the program before anything showed.
TEST_F(ScreenRun, PanelLabelTestShowsItsValuesAndDiesOnSignal) {
  // Flags before the values are the library's, not values.
  auto run = station_.Start(
      PANEL_LABEL_TEST_BINARY,
      {"--led-no-drop-privs", "--led-slowdown-gpio=2", "12", "34", "5", "678"});
  std::string why;
  const std::string values[4] = {"12", "34", "5", "678"};
  EXPECT_TRUE(testing_support::WaitForPanel(
      station_.png(), Picture(screens_testing::PanelLabelTexts(values)),
      kPictureTimeoutMs, &why))
      << why;
  // No handler: the signal's default action ends it.
  run->Signal(SIGTERM);
  // Left alone the program stays 30 s, so an exit within 4 s is the signal's doing.
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->term_signal(), SIGTERM);
}

TEST_F(ScreenRun, PanelLabelTestWithoutFourValuesPrintsUsage) {
  // One value too few, and none at all. The library's flag must not be counted as a value: the
  // first case would otherwise have four.
  const std::vector<std::string> cases[] = {
      {"--led-no-drop-privs", "12", "34", "5"}, {"--led-no-drop-privs"}};
  for (const auto &args : cases) {
    auto run = station_.Start(PANEL_LABEL_TEST_BINARY, args);
    ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
    EXPECT_EQ(run->exit_code(), 1);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that standard error begins with the usage line.
    EXPECT_EQ(run->Stderr().rfind(
                  std::string("Usage: ") + PANEL_LABEL_TEST_BINARY + " ", 0),
              0u)
        << run->Stderr();
  }
}

TEST_F(ScreenRun, PanelLabelTestWithoutFontsExitsOne) {
  EmulatedStation bare(/*with_fonts=*/false);
  auto run = bare.Start(PANEL_LABEL_TEST_BINARY,
                        {"--led-no-drop-privs", "1", "2", "3", "4"});
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 1);
}

// A privilege drop asked for and failed: no matrix, exit 1, not run on as
// root.
TEST_F(ScreenRun, PanelLabelTestWhosePrivilegeDropFailsExitsOne) {
  if (geteuid() != 0) GTEST_SKIP() << "only root drops privileges";
  // The flag --led-no-drop-privs is left out on purpose here: it would turn off the very drop that
  // has to fail.
  auto run =
      station_.Start(PANEL_LABEL_TEST_BINARY,
                     {"--led-drop-priv-user=nosuchuser", "1", "2", "3", "4"});
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 1);
  EXPECT_NE(run->Stderr().find(
                "Can't drop privileges: there is no user 'nosuchuser'\n"),
            std::string::npos)
      << run->Stderr();
}

struct WelcomeCase {
  const char *name;
  const char *binary;
  std::vector<std::string> args;
  bool lit;  // The FM6126A panel was set up and shows the picture.
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const WelcomeCase &c, std::ostream *os) { *os << c.name; }

class WelcomeRun : public ScreenRun,
                   public ::testing::WithParamInterface<WelcomeCase> {};

// Waits for the expected picture, lets the two-second pause run out, then stops the program in its
// long sleep and checks the way it ends.
TEST_P(WelcomeRun, ShowsWelcomeOnAnFm6126aPanelAndStopsOnSignal) {
  const WelcomeCase &c = GetParam();
  std::vector<std::string> args = c.args;
  args.push_back("--led-no-drop-privs");
  auto run = station_.Start(c.binary, args, "panel=fm6126a");
  const MemoryCanvas welcome = Picture(screens_testing::WelcomeTexts("PLOUF"));
  std::string why;
  // For an unlit case the expected picture is black, which can match before the program has drawn
  // anything. The second look after the sleep below settles that case.
  ASSERT_TRUE(testing_support::WaitForPanel(
      station_.png(), c.lit ? welcome : MemoryCanvas(128, 64),
      kPictureTimeoutMs, &why))
      << why;
  // Past the two-second pause, into the ten-second sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  if (!c.lit) {
    MemoryCanvas panel(0, 0);
    ASSERT_TRUE(testing_support::ReadPanelPicture(station_.png(), &panel));
    EXPECT_TRUE(panel.IsBlack()) << "an FM6126A panel never set up lit up";
  }
  // About 2.5 of the 12 seconds are gone, which leaves some 9.5 s. That is more than
  // kStopTimeoutMs, so the exit awaited next cannot be the normal end.
  ASSERT_TRUE(run->running());
  run->Signal(SIGTERM);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  // An exit code instead of a terminating signal shows that SIGTERM was caught and the program
  // left through its normal end, where the panel goes dark.
  EXPECT_EQ(run->exit_code(), 0);
  MemoryCanvas panel(0, 0);
  ASSERT_TRUE(testing_support::ReadPanelPicture(station_.png(), &panel));
  EXPECT_TRUE(panel.IsBlack()) << "the panel is cleared at the end";
}

// The plain program lights the panel only when the flag names its type, as one argument or as two;
// the last case shows that it stays dark otherwise.
INSTANTIATE_TEST_SUITE_P(
    Programs, WelcomeRun,
    ::testing::Values(
        WelcomeCase{"WelcomeScreen", WELCOME_SCREEN_BINARY, {}, true},
        WelcomeCase{"PlainWithPanelTypeFlag",
                    WELCOME_SCREEN_PLAIN_BINARY,
                    {"--led-panel-type=FM6126A"},
                    true},
        WelcomeCase{"PlainWithPanelTypeValueArgument",
                    WELCOME_SCREEN_PLAIN_BINARY,
                    {"--led-panel-type", "FM6126A"},
                    true},
        WelcomeCase{
            "PlainLeavesPanelUnset", WELCOME_SCREEN_PLAIN_BINARY, {}, false}),
    [](const ::testing::TestParamInfo<WelcomeCase> &info) {
      // Becomes part of the test's name, so the names must be unique and hold only letters, digits
      // and underscores.
      return std::string(info.param.name);
    });

// Left alone each screen stays its time, then ends by itself (exit code 0)
// with the panel dark: panel-label-test after 30 s, the welcome screens
// after their 2 s pause and 10 s sleep.
struct DurationCase {
  const char *name;
  const char *binary;
  std::vector<std::string> args;
  // The least time the program stays, and the base of both the wait and the upper limit.
  int seconds;
};

void PrintTo(const DurationCase &c, std::ostream *os) { *os << c.name; }

class ScreenDuration : public ScreenRun,
                       public ::testing::WithParamInterface<DurationCase> {};

TEST_P(ScreenDuration, EndsByItselfAfterItsTime) {
  const DurationCase &c = GetParam();
  std::vector<std::string> args = {"--led-no-drop-privs"};
  // The case's own arguments come after the flag, so the four values stay together in their order.
  args.insert(args.end(), c.args.begin(), c.args.end());
  // Taken before the start, so the measured time includes starting up and cannot fall short of the
  // program's own stay. The steady clock ignores changes of the system time.
  const auto start = std::chrono::steady_clock::now();
  auto run = station_.Start(c.binary, args);
  // Waits longer than the limit checked below, 50 s against 38 s for panel-label-test, so a
  // program that is somewhat late fails with its measured time.
  ASSERT_TRUE(run->WaitForExit(c.seconds * 1000 + kPictureTimeoutMs));
  const long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start)
          .count());
  EXPECT_EQ(run->exit_code(), 0) << run->Stderr();
  // For a welcome screen, 12000 to 20000 ms; the 8 s on top leave room for starting and clearing
  // up.
  EXPECT_GE(ms, c.seconds * 1000);
  EXPECT_LE(ms, c.seconds * 1000 + 8000);
  MemoryCanvas panel(0, 0);
  ASSERT_TRUE(testing_support::ReadPanelPicture(station_.png(), &panel));
  EXPECT_TRUE(panel.IsBlack()) << "the panel is cleared at the end";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ScreenDuration,
    ::testing::Values(
        DurationCase{"PanelLabelTest",
                     PANEL_LABEL_TEST_BINARY,
                     {"12", "34", "5", "678"},
                     30},
        DurationCase{"WelcomeScreen", WELCOME_SCREEN_BINARY, {}, 12},
        DurationCase{"WelcomeScreenPlain", WELCOME_SCREEN_PLAIN_BINARY, {},
                     12}),
    [](const ::testing::TestParamInfo<DurationCase> &info) {
      return std::string(info.param.name);
    });

// SIGHUP (a closed terminal) is caught like SIGINT and SIGTERM.
TEST_F(ScreenRun, SignalDuringWelcomePauseOnlyEndsThePause) {
  const MemoryCanvas welcome = Picture(screens_testing::WelcomeTexts("PLOUF"));
  for (int signal_number : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // A station of its own each time: its own output files.
    const EmulatedStation station;
    auto run = station.Start(WELCOME_SCREEN_BINARY, {"--led-no-drop-privs"});
    std::string why;
    ASSERT_TRUE(testing_support::WaitForPanel(station.png(), welcome,
                                              kPictureTimeoutMs, &why))
        << why;
    run->Signal(signal_number);  // Within the two-second pause.
    // Had the signal ended the program, it would be gone by now. The ten-second sleep still has
    // about 8.5 s to go, so the exit within 4 s after SIGTERM below is not its normal end.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(run->running()) << "the ten-second sleep follows";
    // The first signal must not have cleared the panel either.
    EXPECT_TRUE(
        testing_support::WaitForPanel(station.png(), welcome, 1000, &why))
        << why;
    run->Signal(SIGTERM);
    ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
    EXPECT_EQ(run->exit_code(), 0);
  }
}

TEST_F(ScreenRun, WelcomeWithoutFontsKeepsThePanelBlank) {
  EmulatedStation bare(/*with_fonts=*/false);
  auto run = bare.Start(WELCOME_SCREEN_BINARY, {"--led-no-drop-privs"});
  std::string why;
  ASSERT_TRUE(testing_support::WaitForPanel(bare.png(), MemoryCanvas(128, 64),
                                            kPictureTimeoutMs, &why))
      << why;
  // Unlike panel-label-test, which exits with 1, the welcome screen goes on to its ten-second
  // sleep without fonts, so it must still be running.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(run->running());
  run->Signal(SIGTERM);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  // A missing font does not change the exit code. The exact comparison below also shows that only
  // the small font is reported, as loading stops at the first failure.
  EXPECT_EQ(run->exit_code(), 0);
  // It says which font it could not load.
  EXPECT_EQ(run->Stderr(), "Error loading font!\n  font file " + bare.root() +
                               "/matrix/fonts/6x9.bdf: No such file or directory\n");
}

}  // namespace
