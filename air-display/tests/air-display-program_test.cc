// The air-display binary on the emulated board against a test station root:
// console lines, the panel picture, stop on SIGTERM, failures at start.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "graphics.h"
#include "station-database.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/program-checks.h"
#include "testing/program-run.h"
#include "testing/test-database.h"

namespace air_display {
namespace {

using testing_support::EmulatedStation;
using testing_support::MemoryCanvas;
using testing_support::ProgramRun;

// The build tree holds matrix/fonts/: the expected pictures use its fonts.
const int kStationRootSet =
    setenv("BRIZEL_STATION_ROOT", STATION_FONTS_ROOT, 1);

constexpr int kStartMs = 20000;  // Generous: tests run in parallel.

struct Values {
  float pm10, pm25, pm1, co2;
};

// What a quadrant shows: the value text and the status word in its colour.
struct Shown {
  const char *value;
  const char *status;
  rgb_matrix::Color color;
};
const rgb_matrix::Color kGreen(0, 255, 0), kOrange(255, 165, 0),
    kRed(255, 0, 0);
// A quadrant whose quantity was never read: its label alone.
const Shown kNothing = {"", "", kGreen};

// The screen written out from its layout, not drawn by the program's code:
// each text's pixels from the station fonts, in its colour on black. With
// the 6x9 and 9x18B fonts the labels sit on baseline 6, the values on 21,
// the status words on 31, the bottom band 33 rows lower; the columns start
// at x 0 and 64. The panel has one PWM bit: only full channels light.
MemoryCanvas ExpectedPanel(const Shown (&shown)[4]) {
  testing_support::BuildFonts fonts;
  EXPECT_TRUE(fonts.Load());
  const rgb_matrix::Color cyan(0, 255, 255), white(255, 255, 255);
  const struct {
    int x, band;
    const char *label;
  } quadrants[4] = {{0, 0, "PM10 \u00b5g/m\u00b3"},
                    {64, 0, "PM2.5 \u00b5g/m\u00b3"},
                    {0, 33, "PM1 \u00b5g/m\u00b3"},
                    {64, 33, "CO\u2082 ppm"}};
  MemoryCanvas drawn(128, 64);
  for (int i = 0; i < 4; ++i) {
    const int x = quadrants[i].x, band = quadrants[i].band;
    rgb_matrix::DrawText(&drawn, fonts.small, x, 6 + band, cyan, nullptr,
                         quadrants[i].label, 0);
    rgb_matrix::DrawText(&drawn, fonts.large, x, 21 + band, white, nullptr,
                         shown[i].value, 0);
    rgb_matrix::DrawText(&drawn, fonts.small, x, 31 + band, shown[i].color,
                         nullptr, shown[i].status, 0);
  }
  return testing_support::OnOnePwmBit(drawn);
}

// How the panel differs from `expected` once the cycle just logged is on it:
// the picture is rewritten four times a second, so it is read after a
// second (empty when it matches). A picture that stays the same as before
// the cycle cannot be waited for.
std::string PanelAfterTheCycle(const EmulatedStation &station,
                               const MemoryCanvas &expected) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  MemoryCanvas panel(0, 0);
  if (!testing_support::ReadPanelPicture(station.png(), &panel)) {
    return "no panel picture";
  }
  return testing_support::CompareWithPanel(expected, panel);
}

std::string StationDatabase(const EmulatedStation &station) {
  mkdir((station.root() + "/sqlite").c_str(), 0755);
  return station.root() + "/sqlite/sensors.db";
}

// Rows that average to the values: six equal rows each.
void AddMeasurements(const std::string &db_path, const Values &v) {
  testing_support::TestDatabase db(db_path);
  for (int i = 0; i < 6; ++i) {
    db.Exec(testing_support::InsertNpm(v.pm1, v.pm25, v.pm10));
  }
  db.Exec(testing_support::InsertCo2(v.co2));
}

const char kTime[] = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

// Each line of `lines` is a regex; "T" at the start stands for the time
// stamp.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string all;
  for (const std::string &line : lines) {
    all += (line.rfind("T - ", 0) == 0 ? kTime + line.substr(1) : line) + "\n";
  }
  return all;
}

class AirDisplayProgramTest : public testing::Test {
 protected:
  std::unique_ptr<ProgramRun> Start(
      const std::string &settings = "panel=fm6126a") {
    return station_.Start(AIR_DISPLAY_BINARY, {}, settings);
  }

  // The program on a station database holding `v`, its first cycle done.
  std::unique_ptr<ProgramRun> StartOn(const Values &v, std::string *db_path) {
    *db_path = StationDatabase(station_);
    testing_support::TestDatabase(*db_path).Exec(station::kStationSchema);
    AddMeasurements(*db_path, v);
    auto run = Start();
    EXPECT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
        << run->Stderr();
    return run;
  }

  // A database with other values is renamed over db_path: the second
  // cycle says `notice` and the path, reads it and shows its values. Then
  // the program is stopped. The cycle comes round every ten seconds.
  void ExpectReadsADatabaseMadeAtThePath(ProgramRun *run,
                                         const std::string &db_path,
                                         const std::string &notice) {
    const std::string fresh = station_.root() + "/sqlite/fresh.db";
    testing_support::TestDatabase(fresh).Exec(station::kStationSchema);
    AddMeasurements(fresh, {4, 55, 5, 700});
    ASSERT_EQ(0, rename(fresh.c_str(), db_path.c_str()));
    ASSERT_TRUE(run->WaitForStdout(
        "Retrieved NPM values - PM10: 4, PM2.5: 55, PM1: 5", 20000))
        << run->Stdout() << run->Stderr();
    std::string why;
    EXPECT_TRUE(
        testing_support::WaitForPanel(station_.png(),
                                      ExpectedPanel({{"4.0", "BON", kGreen},
                                                     {"55.0", "MAUVAIS", kRed},
                                                     {"5.0", "BON", kGreen},
                                                     {"700", "BON", kGreen}}),
                                      5000, &why))
        << why;
    testing_support::ExpectCleanStopOnSigterm(run, station_.png());
    EXPECT_TRUE(std::regex_search(
        run->Stdout(),
        std::regex(
            Lines({"T - Update cycle #2 started",
                   "T - " + notice + testing_support::RegexEscaped(db_path),
                   "T - Querying NPM data from database\\.\\.\\."}))))
        << run->Stdout();
  }

  EmulatedStation station_;
};

// A closed terminal stops the program like SIGTERM.
TEST_F(AirDisplayProgramTest, SighupStopsLikeSigterm) {
  std::string db_path;
  auto run = StartOn({12.5f, 25, 8, 900}, &db_path);
  testing_support::ExpectCleanStop(run.get(), station_.png(), SIGHUP);
  EXPECT_NE(std::string::npos, run->Stdout().find(" - Program terminated"));
}

// Lines to a stdout that nobody reads are lost; the program goes on.
TEST_F(AirDisplayProgramTest, ClosedStdoutDoesNotEndIt) {
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase(db_path).Exec(station::kStationSchema);
  AddMeasurements(db_path, {12.5f, 25, 8, 900});
  auto run = station_.Start(AIR_DISPLAY_BINARY, {}, "panel=fm6126a",
                            testing_support::kStdoutClosed);
  testing_support::ExpectRunsWithClosedStdout(run.get(), station_.png());
}

TEST_F(AirDisplayProgramTest, ShowsTheReadingsAndStopsOnSigterm) {
  const std::string db_path = StationDatabase(station_);
  {
    testing_support::TestDatabase db(db_path);
    db.Exec(station::kStationSchema);
    db.Exec(testing_support::InsertNpm(99, 99, 99));  // Older than six rows.
  }
  AddMeasurements(db_path, {12.5f, 25, 8, 900});
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stdout() << run->Stderr();

  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station_.png(),
      ExpectedPanel({{"12.5", "BON", kGreen},
                     {"25.0", "DEGRADE", kOrange},
                     {"8.0", "BON", kGreen},
                     {"900", "AERER SVP", kOrange}}),
      5000, &why))
      << why;
  // PM2.5 25.0 is an orange "DEGRADE", which one PWM bit shows red.
  MemoryCanvas panel(0, 0);
  ASSERT_TRUE(testing_support::ReadPanelPicture(station_.png(), &panel));
  int red = 0;
  for (int x = 64; x < 128; ++x) {
    for (int y = 24; y < 33; ++y) {
      rgb_matrix::Color c = panel.At(x, y);
      if (c.r || c.g || c.b) {
        ++red;
        EXPECT_TRUE(c.r == 255 && c.g == 0 && c.b == 0) << x << ", " << y;
      }
    }
  }
  EXPECT_GT(red, 30);

  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_TRUE(std::regex_match(
      run->Stdout(),
      std::regex(Lines({
          "===== Starting Brizel Display Program =====",
          "T - Program started",
          "T - Opening SQLite database at " +
              testing_support::RegexEscaped(db_path),
          "====== DATABASE TABLES ======",
          "Table: data_NPM",
          "Table: data_CO2",
          "Table: config_table",
          "============================",
          "T - Initializing LED matrix\\.\\.\\.",
          "T - LED matrix initialized successfully",
          "T - Setting up initial screen layout\\.\\.\\.",
          "  Drew PM10 label",
          "  Drew PM2\\.5 label",
          "  Drew PM1 label",
          "  Drew CO2 label",
          "T - Starting main loop\\.\\.\\.",
          "",
          "T - Update cycle #1 started",
          "T - Querying NPM data from database\\.\\.\\.",
          "  Retrieved NPM values - PM10: 12\\.5, PM2\\.5: 25, PM1: 8",
          "T - Querying CO2 data from database\\.\\.\\.",
          "  Retrieved CO2 value from data_CO2: 900 ppm",
          "T - Updating screen values\\.\\.\\.",
          "  Updating PM10 value from  to 12\\.5",
          "  Updating PM10 status to BON",
          "  Updating PM2\\.5 value from  to 25\\.0",
          "  Updating PM2\\.5 status to DEGRADE",
          "  Updating PM1 value from  to 8\\.0",
          "  Updating PM1 status to BON",
          "  Updating CO2 value from  to 900",
          "  Updating CO2 status to AERER SVP",
          "T - Update complete, sleeping for 10 seconds\\.\\.\\.",
          "T - Program terminating, cleaning up\\.\\.\\.",
          "T - Program terminated",
      }))))
      << run->Stdout();
}

// With the live picture asked for in the environment (as the units' settings
// file does), the web root keeps the picture the panel shows, and its status
// says stopped once the program has ended.
// On a Pi 1-4 board and on the Pi 5.
class AirDisplayLivePictureTest : public AirDisplayProgramTest,
                                  public testing::WithParamInterface<const char *> {};

TEST_P(AirDisplayLivePictureTest, IsThePanelsPicture) {
  const std::string web = station_.root() + "/www";
  ASSERT_EQ(mkdir(web.c_str(), 0755), 0);
  const std::string live = web + "/panel.png";
  setenv("BRIZEL_LIVE_PICTURE", live.c_str(), 1);
  setenv("BRIZEL_LIVE_PICTURE_INTERVAL_MS", "200", 1);
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase(db_path).Exec(station::kStationSchema);
  AddMeasurements(db_path, {12.5f, 25, 8, 900});
  auto run = Start(std::string("board=") + GetParam() + ",panel=fm6126a");
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stderr();
  unsetenv("BRIZEL_LIVE_PICTURE");
  unsetenv("BRIZEL_LIVE_PICTURE_INTERVAL_MS");
  std::string why = "no pictures";
  const bool same = testing_support::WaitUntil(
      [&]() {
        MemoryCanvas panel(0, 0), published(0, 0);
        if (!testing_support::ReadPanelPicture(station_.png(), &panel) ||
            !testing_support::ReadPanelPicture(live, &published)) {
          return false;
        }
        why = testing_support::ComparePictures(panel, published);
        return why.empty() && panel.width() == 128 && panel.height() == 64;
      },
      5000);
  EXPECT_TRUE(same) << why;
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  const std::string status = testing_support::ReadFile(web + "/panel.json");
  EXPECT_NE(status.find("\"running\": false"), std::string::npos) << status;
}
INSTANTIATE_TEST_SUITE_P(Boards, AirDisplayLivePictureTest,
                         testing::Values("pi3", "pi5"));

// One cycle takes ten seconds: this test waits for the second.
TEST_F(AirDisplayProgramTest, SecondCycleRepaintsOnlyWhatChanged) {
  std::string db_path;
  auto run = StartOn({40, 5, 5, 1600}, &db_path);
  // PM10 40.0 DEGRADE becomes 4.0 BON; CO2 keeps "AERER VITE" at 1700.
  AddMeasurements(db_path, {4, 5, 5, 1700});
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        const std::string out = run->Stdout();
        const size_t second = out.find("Update cycle #2");
        return second != std::string::npos &&
               out.find("sleeping for 10 seconds", second) != std::string::npos;
      },
      20000))
      << run->Stdout();
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station_.png(),
      ExpectedPanel({{"4.0", "BON", kGreen},
                     {"5.0", "BON", kGreen},
                     {"5.0", "BON", kGreen},
                     {"1700", "AERER VITE", kRed}}),
      5000, &why))
      << why;
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  const std::string out = run->Stdout();
  const std::string second = out.substr(out.find("Update cycle #2"));
  EXPECT_TRUE(std::regex_search(
      second, std::regex(Lines({
                  "T - Updating screen values\\.\\.\\.",
                  "  Updating PM10 value from 40\\.0 to 4\\.0",
                  "  Updating PM10 status to BON",
                  "  Updating CO2 value from 1600 to 1700",
                  "T - Update complete, sleeping for 10 seconds\\.\\.\\.",
              }))))
      << second;
}

// The sleep between two cycles lasts ten seconds.
TEST_F(AirDisplayProgramTest, NextCycleComesTenSecondsAfterTheLast) {
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase(db_path).Exec(station::kStationSchema);
  AddMeasurements(db_path, {4, 5, 5, 400});
  auto run = Start();
  const std::vector<long> at = run->MsUntilStdout(
      {"sleeping for 10 seconds", "Update cycle #2 started"}, kStartMs + 20000);
  ASSERT_GE(at[0], 0) << run->Stderr();
  ASSERT_GE(at[1], 0) << run->Stdout();
  EXPECT_GE(at[1] - at[0], 9500);
  EXPECT_LE(at[1] - at[0], 13000);
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
}

// Something at the path that cannot be opened (here a directory) is no
// file yet to come: the start ends.
TEST_F(AirDisplayProgramTest, DatabaseThatCannotBeOpenedEndsTheStart) {
  ASSERT_EQ(0, mkdir(StationDatabase(station_).c_str(), 0755));
  auto run = Start();
  ASSERT_TRUE(run->WaitForExit(kStartMs));
  EXPECT_EQ(1, run->exit_code());
  EXPECT_EQ("Error opening SQLite database: unable to open database file\n",
            run->Stderr());
  EXPECT_TRUE(std::regex_search(
      run->Stdout(), std::regex("- Opening SQLite database at " +
                                testing_support::RegexEscaped(
                                    station_.root() + "/sqlite/sensors.db") +
                                "\n$")))
      << run->Stdout();
}

// A writer that holds the database locked through a whole cycle: each read
// waits a tenth of the cycle (1 s) for it, then fails, and the cycle goes
// on; it neither gives up at once nor waits many times longer.
TEST_F(AirDisplayProgramTest, ReadsWaitATenthOfTheCycleForAHeldLock) {
  std::string db_path;
  auto run = StartOn({4, 5, 5, 400}, &db_path);
  testing_support::TestDatabase writer(db_path);
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  const std::vector<long> at = run->MsUntilStdout(
      {"Update cycle #2 started", "sleeping for 10 seconds"}, 30000);
  writer.Exec("COMMIT;");
  ASSERT_GE(at[0], 0) << run->Stdout();
  ASSERT_GE(at[1], 0) << run->Stdout();
  EXPECT_GE(at[1] - at[0], 900);
  EXPECT_LE(at[1] - at[0], 8000);
  EXPECT_NE(run->Stderr().find("Error retrieving NPM data from database"),
            std::string::npos)
      << run->Stderr();
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
}

TEST_F(AirDisplayProgramTest, MatrixThatCannotBeCreatedEndsTheStart) {
  StationDatabase(station_);
  auto run = Start("panel=fm6126a,no-such-setting=1");
  ASSERT_TRUE(run->WaitForExit(kStartMs));
  EXPECT_EQ(1, run->exit_code());
  const std::string err = run->Stderr();
  EXPECT_NE(std::string::npos, err.find("no-such-setting")) << err;
  EXPECT_TRUE(
      std::regex_search(err, std::regex("Error creating LED matrix canvas\n$")))
      << err;
  EXPECT_TRUE(std::regex_search(
      run->Stdout(), std::regex("- Initializing LED matrix\\.\\.\\.\n$")))
      << run->Stdout();
}

// A database file without tables: every cycle reports them missing and the
// screen shows no values (no 0 with a green "BON": nothing was measured).
TEST_F(AirDisplayProgramTest, DatabaseWithoutTablesShowsNoValues) {
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase{db_path};  // An empty file.
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stderr();
  EXPECT_EQ("", PanelAfterTheCycle(
                    station_,
                    ExpectedPanel({kNothing, kNothing, kNothing, kNothing})));
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_NE(std::string::npos,
            run->Stdout().find("====== DATABASE TABLES ======\n"
                               "============================\n"));
  EXPECT_NE(
      std::string::npos,
      run->Stdout().find("  data_CO2 table does not exist in database\n"));
  EXPECT_EQ(
      "Error: data_NPM table does not exist\n"
      "  Error preparing CO2 query: no such table: data_CO2\n"
      "Error retrieving NPM data from database\n"
      "Error retrieving CO2 data from database\n",
      run->Stderr());
}

// The database file is the station writer's to make: while it is missing
// each cycle says so (nothing is created), and the cycle after the writer
// made it reads it. The cycle comes round every ten seconds.
TEST_F(AirDisplayProgramTest,
       MissingDatabaseIsReportedEachCycleAndReadOnceMade) {
  const std::string db_path = StationDatabase(station_);
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stdout() << run->Stderr();
  struct stat st;
  EXPECT_NE(0, stat(db_path.c_str(), &st)) << "the program made the file";
  const char kMissing[] =
      "Error opening SQLite database: unable to open database file\n";
  EXPECT_EQ(std::string(kMissing) + kMissing +
                "Error retrieving NPM data from database\n"
                "Error retrieving CO2 data from database\n",
            run->Stderr())
      << "at the start and in the first cycle";
  ExpectReadsADatabaseMadeAtThePath(run.get(), db_path,
                                    "Database file found, opened ");
}

// Started while the writer holds its lock past the busy timeout: nothing
// is read, so nothing is shown; the first cycle after the lock shows the
// values. A read that fails later keeps them. The cycle comes round every
// ten seconds.
TEST_F(AirDisplayProgramTest, StartedUnderTheWritersLockShowsNoValuesTillRead) {
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase(db_path).Exec(station::kStationSchema);
  AddMeasurements(db_path, {12.5f, 25, 8, 900});
  const Shown read[4] = {{"12.5", "BON", kGreen},
                         {"25.0", "DEGRADE", kOrange},
                         {"8.0", "BON", kGreen},
                         {"900", "AERER SVP", kOrange}};
  // Rollback-journal mode: the writer's exclusive lock keeps readers out.
  testing_support::TestDatabase writer(db_path);
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stdout() << run->Stderr();
  EXPECT_EQ("", PanelAfterTheCycle(
                    station_,
                    ExpectedPanel({kNothing, kNothing, kNothing, kNothing})));
  ASSERT_TRUE(writer.Exec("COMMIT;"));
  ASSERT_TRUE(run->WaitForStdout("Retrieved CO2 value from data_CO2", 20000))
      << run->Stdout() << run->Stderr();
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(station_.png(), ExpectedPanel(read),
                                            5000, &why))
      << why;
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        const std::string out = run->Stdout();
        const size_t third = out.find("Update cycle #3");
        return third != std::string::npos &&
               out.find("sleeping for 10 seconds", third) != std::string::npos;
      },
      20000))
      << run->Stdout();
  EXPECT_EQ("", PanelAfterTheCycle(station_, ExpectedPanel(read)));
  ASSERT_TRUE(writer.Exec("COMMIT;"));
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
}

// A table's name is the database writer's: printed escaped, it cannot forge
// a console line or steer the terminal.
TEST_F(AirDisplayProgramTest, TableNamesArePrintedEscaped) {
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase(db_path).Exec(
      "CREATE TABLE \"evil\n  Retrieved NPM values - PM10: 1, PM2.5: 1, "
      "PM1: 1\x1b[2J\" (x);");
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stdout() << run->Stderr();
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  const std::string out = run->Stdout();
  EXPECT_NE(std::string::npos,
            out.find("\nTable: evil\\n  Retrieved NPM values - PM10: 1, "
                     "PM2.5: 1, PM1: 1\\x1b[2J\n"))
      << out;
  EXPECT_EQ(std::string::npos, out.find("\n  Retrieved NPM values")) << out;
  EXPECT_EQ(std::string::npos, out.find('\x1b')) << out;
}

// A view of a table's name is not read, whatever it holds: a view over a
// query without end would hold the program in its first cycle for good.
TEST_F(AirDisplayProgramTest, ReadsNoViewInPlaceOfATable) {
  const std::string db_path = StationDatabase(station_);
  testing_support::TestDatabase(db_path).Exec(
      "CREATE VIEW data_NPM AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
      "SELECT x + 1 FROM c) SELECT x AS PM10, x AS PM25, x AS PM1 FROM c "
      "ORDER BY x;"
      "CREATE VIEW data_CO2 AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
      "SELECT x + 1 FROM c) SELECT x AS CO2 FROM c ORDER BY x;");
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 10 seconds", kStartMs))
      << run->Stdout() << run->Stderr();
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_EQ(
      "Error: data_NPM table does not exist\n"
      "  Error preparing CO2 query: data_CO2 is not a table\n"
      "Error retrieving NPM data from database\n"
      "Error retrieving CO2 data from database\n",
      run->Stderr());
  EXPECT_NE(
      std::string::npos,
      run->Stdout().find("  data_CO2 table does not exist in database\n"));
}

// A database renamed over the one in use: the next cycle says so and shows
// the new file's values.
TEST_F(AirDisplayProgramTest, FollowsADatabaseReplacedUnderIt) {
  std::string db_path;
  auto run = StartOn({40, 5, 5, 1600}, &db_path);
  ExpectReadsADatabaseMadeAtThePath(run.get(), db_path,
                                    "Database file replaced, reopening ");
}

}  // namespace
}  // namespace air_display
