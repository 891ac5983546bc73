// The air-file-display binary on the emulated board with a test station
// root: welcome screen, the dashboard of the two input files, flags, stop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "expected-dashboard.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/program-checks.h"
#include "testing/program-run.h"
#include "testing/pseudo-terminal.h"
#include "testing/temp-dir.h"

namespace air_file_display {
namespace {

using testing_support::EmulatedStation;
using testing_support::MemoryCanvas;
using testing_support::ProgramRun;
using rgb_matrix::Color;

// The upper limit of a single wait for a panel picture, or for the first error line in the test
// without fonts. It leaves room for the two-second welcome and a whole ten-second cycle.
constexpr int kPictureTimeoutMs = 20000;
// The cycle sleeps ten seconds; a stop signal ends that sleep at once.
constexpr int kStopTimeoutMs = 4000;

// One run of the program: what the two input files hold before it starts, and what the dashboard
// has to show for them.
struct DashboardCase {
  const char *name;
  const char *npm;  // null: no input_NPM.txt
  const char *co2;  // null: no input_MHZ16.txt
  // In the order PM10, PM2.5, PM1, CO2, which is top left, top right, bottom left, bottom right.
  // DashboardTexts relies on these indexes.
  ExpectedQuadrant quadrants[4];
  bool keep_root;  // false: the program drops to "daemon" as it does by default
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name
// instead of by its raw bytes.
void PrintTo(const DashboardCase &c, std::ostream *os) { *os << c.name; }

class DashboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fonts_.Load()); }
  MemoryCanvas Picture(const std::vector<testing_support::ScreenText> &texts,
                       int height = 64) {
    MemoryCanvas picture(128, height);
    testing_support::DrawScreenTexts(fonts_, texts, &picture);
    return picture;
  }
  testing_support::BuildFonts fonts_;
};

class FileDashboard : public DashboardTest,
                      public ::testing::WithParamInterface<DashboardCase> {};

TEST_P(FileDashboard, ShowsWelcomeThenTheFileTextsAsRead) {
  const DashboardCase &c = GetParam();
  EmulatedStation station;
  const std::string npm_path = station.root() + "/matrix/input_NPM.txt";
  const std::string co2_path = station.root() + "/matrix/input_MHZ16.txt";
  if (c.npm) testing_support::WriteFile(npm_path, c.npm);
  if (c.co2) testing_support::WriteFile(co2_path, c.co2);
  std::vector<std::string> args;
  if (c.keep_root) {
    args.push_back("--led-no-drop-privs");
  } else {
    testing_support::OpenToAll(station.File(""));
  }
  auto run = station.Start(AIR_FILE_DISPLAY_BINARY, args);

  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station.png(),
      Picture({{10, 20, true, kTestCyan, "Welcome to"},
               {10, 50, true, kTestWhite, "Brizel"}}),
      kPictureTimeoutMs, &why))
      << "welcome: " << why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station.png(), Picture(DashboardTexts(c.quadrants)), kPictureTimeoutMs,
      &why))
      << "dashboard: " << why;
  run->Signal(SIGTERM);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);

  const std::string err = run->Stderr();
  for (const auto &file :
       {std::make_pair(c.npm, npm_path), std::make_pair(c.co2, co2_path)}) {
    const std::string line = "Error: Could not read " + file.second + "\n";
    EXPECT_EQ(err.find(line) != std::string::npos, file.first == nullptr)
        << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileDashboard,
    ::testing::Values(DashboardCase{"NumbersShownAsWritten",
                                    "12.5 25 8\n",
                                    "900\n",
                                    {{"12.5", "BON", kTestGreen},
                                     {"25", "DEGRADE", kTestOrange},
                                     {"8", "BON", kTestGreen},
                                     {"900", "AERER SVP", kTestOrange}},
                                    false},
                      DashboardCase{"LeadingZerosAndNan",
                                    "0015\nnan\n55 extra tokens\n",
                                    "  1500 400\n",
                                    {{"0015", "MOYEN", kTestYellow},
                                     {"nan", "", Color()},
                                     {"55", "MAUVAIS", kTestRed},
                                     {"1500", "AERER VITE", kTestRed}},
                                    true},
                      // A text never read shows nothing and gets no word.
                      DashboardCase{"TwoNumbersKeepTheThirdText",
                                    "12 25",
                                    "abc",
                                    {{"12", "BON", kTestGreen},
                                     {"25", "DEGRADE", kTestOrange},
                                     {"", "", Color()},
                                     {"abc", "", Color()}},
                                    true},
                      DashboardCase{"BothFilesMissing",
                                    nullptr,
                                    nullptr,
                                    {{"", "", Color()},
                                     {"", "", Color()},
                                     {"", "", Color()},
                                     {"", "", Color()}},
                                    true}),
    [](const ::testing::TestParamInfo<DashboardCase> &info) {
      return std::string(info.param.name);
    });

// Input files of four small values, all rated good.
void WriteSmallValues(const EmulatedStation &station) {
  testing_support::WriteFile(station.root() + "/matrix/input_NPM.txt", "1 2 3");
  testing_support::WriteFile(station.root() + "/matrix/input_MHZ16.txt", "4");
}
const ExpectedQuadrant kSmallValues[4] = {{"1", "BON", kTestGreen},
                                          {"2", "BON", kTestGreen},
                                          {"3", "BON", kTestGreen},
                                          {"4", "BON", kTestGreen}};

TEST_F(DashboardTest, FlagsOverrideTheStationOptions) {
  EmulatedStation station;
  WriteSmallValues(station);
  // A 32-row panel shows the top band only; the values are not taken for
  // flags, nor the flags for values.
  auto run = station.Start(AIR_FILE_DISPLAY_BINARY,
                           {"--led-rows=32", "--led-no-drop-privs"});
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station.png(), Picture(DashboardTexts(kSmallValues), 32), kPictureTimeoutMs, &why))
      << why;
  run->Signal(SIGINT);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
}

// "abc" is no row count, so the program must give up by itself. No signal is sent here, and a
// program that kept running would fail the wait.
TEST(FileDisplayStart, MatrixThatCannotBeMadeExitsOne) {
  EmulatedStation station;
  auto run = station.Start(AIR_FILE_DISPLAY_BINARY, {"--led-rows=abc"});
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 1);
}

TEST(FileDisplayStart, WithoutFontsThePanelStaysBlankAndItKeepsRunning) {
  EmulatedStation station(/*with_fonts=*/false);
  auto run = station.Start(AIR_FILE_DISPLAY_BINARY, {"--led-no-drop-privs"});
  // No welcome pause without fonts: the first cycle comes at once.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        return run->Stderr().find("input_MHZ16.txt") != std::string::npos;
      },
      kPictureTimeoutMs));
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station.png(), MemoryCanvas(128, 64), kPictureTimeoutMs, &why))
      << why;
  EXPECT_TRUE(run->running());
  run->Signal(SIGTERM);
  ASSERT_TRUE(run->WaitForExit(kStopTimeoutMs));
  EXPECT_EQ(run->exit_code(), 0);
}

// A font that breaks in a later cycle (a copy in progress) leaves the panel
// blank for that cycle; once it is whole again the next cycle shows the
// dashboard, and the stop leaves the panel dark.
TEST_F(DashboardTest, FontBrokenInALaterCycleBlanksThePanelUntilMended) {
  EmulatedStation station;
  WriteSmallValues(station);
  auto run = station.Start(AIR_FILE_DISPLAY_BINARY, {"--led-no-drop-privs"});
  const MemoryCanvas dashboard = Picture(DashboardTexts(kSmallValues));
  std::string why;
  ASSERT_TRUE(testing_support::WaitForPanel(station.png(), dashboard,
                                            kPictureTimeoutMs, &why))
      << why;
  const std::string font = station.root() + "/matrix/fonts/6x9.bdf";
  const std::string whole = testing_support::ReadFile(font);
  ASSERT_FALSE(whole.empty());
  testing_support::WriteFile(font, "");
  EXPECT_TRUE(testing_support::WaitForPanel(
      station.png(), MemoryCanvas(128, 64), kPictureTimeoutMs, &why))
      << why;
  EXPECT_TRUE(run->running());
  testing_support::WriteFile(font, whole);
  EXPECT_TRUE(testing_support::WaitForPanel(station.png(), dashboard,
                                            kPictureTimeoutMs, &why))
      << why;
  testing_support::ExpectCleanStopOnSigterm(run.get(), station.png());
}

// The welcome screen stays two seconds; then the files are read every ten
// seconds: a change made just after a cycle shows about ten seconds later.
TEST_F(DashboardTest, WelcomeHoldsTwoSecondsAndCyclesComeEveryTen) {
  EmulatedStation station;
  WriteSmallValues(station);
  auto run = station.Start(AIR_FILE_DISPLAY_BINARY, {"--led-no-drop-privs"});
  const auto now = std::chrono::steady_clock::now;
  const auto ms_since = [&](std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now() - start)
        .count();
  };
  std::string why;
  ASSERT_TRUE(testing_support::WaitForPanel(
      station.png(),
      Picture({{10, 20, true, kTestCyan, "Welcome to"},
               {10, 50, true, kTestWhite, "Brizel"}}),
      kPictureTimeoutMs, &why))
      << why;
  const auto welcome = now();
  ASSERT_TRUE(testing_support::WaitForPanel(
      station.png(), Picture(DashboardTexts(kSmallValues)), kPictureTimeoutMs,
      &why))
      << why;
  EXPECT_GE(ms_since(welcome), 1500);
  EXPECT_LE(ms_since(welcome), 5000);
  const auto first = now();
  testing_support::WriteFile(station.root() + "/matrix/input_MHZ16.txt", "5");
  ExpectedQuadrant changed[4] = {kSmallValues[0], kSmallValues[1],
                                 kSmallValues[2], {"5", "BON", kTestGreen}};
  ASSERT_TRUE(testing_support::WaitForPanel(
      station.png(), Picture(DashboardTexts(changed)), kPictureTimeoutMs,
      &why))
      << why;
  EXPECT_GE(ms_since(first), 8500);
  EXPECT_LE(ms_since(first), 14000);
  testing_support::ExpectCleanStopOnSigterm(run.get(), station.png());
}

// A closed terminal stops the dashboard like SIGTERM; a stdout that nobody
// reads (the refresh-rate lines go there) does not end it.
TEST_F(DashboardTest, SighupStopsItAndAClosedStdoutDoesNot) {
  for (bool closed_stdout : {false, true}) {
    SCOPED_TRACE(closed_stdout ? "closed stdout" : "SIGHUP");
    EmulatedStation station;
    WriteSmallValues(station);
    auto run = station.Start(AIR_FILE_DISPLAY_BINARY, {"--led-no-drop-privs"},
                             "panel=fm6126a",
                             closed_stdout ? testing_support::kStdoutClosed
                                           : testing_support::kStdoutFile);
    if (closed_stdout) {
      testing_support::ExpectRunsWithClosedStdout(run.get(), station.png());
      continue;
    }
    std::string why;
    EXPECT_TRUE(testing_support::WaitForPanel(
        station.png(), Picture(DashboardTexts(kSmallValues)), kPictureTimeoutMs, &why))
        << why;
    testing_support::ExpectCleanStop(run.get(), station.png(), SIGHUP);
  }
}

// The refresh-rate lines on a pipe that nobody reads, and the preview on a
// terminal that nobody reads, hold neither the panel nor a stop: the picture
// keeps being rewritten (a new file each time) and SIGTERM ends the program.
TEST_F(DashboardTest, OutputsNobodyReadsHoldNeitherThePanelNorAStop) {
  const int master = testing_support::OpenPseudoTerminalMaster();
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const struct {
    const char *name;
    testing_support::StdoutKind out;
    std::string settings;
  } kCases[] = {
      {"stdout a pipe nobody reads", testing_support::kStdoutStalled,
       "panel=fm6126a,refresh=1000"},
      {"terminal nobody reads", testing_support::kStdoutFile,
       "panel=fm6126a,refresh=1000,terminal=" + std::string(ptsname(master))},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    EmulatedStation station;
    WriteSmallValues(station);
    auto run = station.Start(AIR_FILE_DISPLAY_BINARY, {"--led-no-drop-privs"},
                             c.settings, c.out);
    std::string why;
    ASSERT_TRUE(testing_support::WaitForPanel(
        station.png(), Picture(DashboardTexts(kSmallValues)), kPictureTimeoutMs, &why))
        << why;
    // By now the pipe or terminal is long full (a page; each refresh writes
    // a line, each preview picture some 160 kB).
    sleep(2);
    const auto picture_file = [&] {
      struct stat st;
      return stat(station.png().c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t before = picture_file();
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return picture_file() != before; }, 5000))
        << "the picture is no longer rewritten";
    testing_support::ExpectCleanStop(run.get(), station.png(), SIGTERM);
  }
  close(master);
}

}  // namespace
}  // namespace air_file_display
