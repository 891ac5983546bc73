// The air-net-display binary on the emulated board against a test station
// root: coloured console lines, the panel picture, stop on SIGTERM, failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "combined-screen.h"
#include "net-display-program.h"
#include "station-database.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/program-checks.h"
#include "testing/program-run.h"
#include "testing/test-database.h"

namespace air_net_display {
namespace {

using testing_support::EmulatedStation;
using testing_support::MemoryCanvas;
using testing_support::ProgramRun;

// The build tree holds matrix/fonts/: the expected pictures use its fonts.
const int kStationRootSet =
    setenv("BRIZEL_STATION_ROOT", STATION_FONTS_ROOT, 1);

constexpr int kStartMs = 20000;  // Generous: tests run in parallel.

MemoryCanvas ExpectedPanel(station::Reading pm25, station::Reading pm10,
                           station::Reading co2, const std::string &modem,
                           const std::string &wifi) {
  MemoryCanvas drawn(128, 64);
  draw_combined_screen(&drawn, pm25, pm10, co2, modem, wifi);
  return testing_support::OnOnePwmBit(drawn);
}

std::string StationDatabase(const EmulatedStation &station,
                            const std::string &sql) {
  mkdir((station.root() + "/sqlite").c_str(), 0755);
  const std::string path = station.root() + "/sqlite/sensors.db";
  testing_support::TestDatabase(path).Exec(station::kStationSchema + sql);
  return path;
}

// A regular expression, not plain text, for a blue console line: the brackets of the colour codes
// are escaped here, while special characters in `text` must be escaped by the caller.
std::string Blue(const std::string &text) {
  return "\x1b\\[34m" + text + "\x1b\\[0m";
}

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" occurs twice in "aaa". `part` must not be empty, as an empty string matches at each
// position.
int Occurrences(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// googletest builds a new fixture for each test, so a test gets its own station root and panel
// picture and can delete fonts or replace the database without touching another test.
class AirNetDisplayProgramTest : public testing::Test {
 protected:
  // The station's files must be in place before this call, since the program opens its database at
  // once. The default settings are the ones with which the matrix can be created.
  std::unique_ptr<ProgramRun> Start(
      const std::string &settings = "panel=fm6126a") {
    return station_.Start(AIR_NET_DISPLAY_BINARY, {}, settings);
  }

  EmulatedStation station_;
};

// A closed terminal stops the program like SIGTERM; lines to a stdout that
// nobody reads are lost and the program goes on.
TEST_F(AirNetDisplayProgramTest, SighupStopsItAndAClosedStdoutDoesNot) {
  StationDatabase(station_, testing_support::InsertNpm(1, 12.5, 20) +
                                testing_support::InsertCo2(1000));
  {
    auto run = Start();
    ASSERT_TRUE(run->WaitForStdout("sleeping for 5 seconds", kStartMs))
        << run->Stderr();
    testing_support::ExpectCleanStop(run.get(), station_.png(), SIGHUP);
    EXPECT_NE(std::string::npos,
              run->Stdout().find("CO2 + PM + Network Display terminated"));
  }
  // Its own panel picture: the first run's dark one must not count.
  const EmulatedStation other;
  StationDatabase(other, testing_support::InsertNpm(1, 12.5, 20) +
                             testing_support::InsertCo2(1000));
  auto run = other.Start(AIR_NET_DISPLAY_BINARY, {}, "panel=fm6126a",
                         testing_support::kStdoutClosed);
  testing_support::ExpectRunsWithClosedStdout(run.get(), other.png());
}

// One cycle to the next: five seconds of sleep and the cycle's short work.
TEST_F(AirNetDisplayProgramTest, NextCycleComesFiveSecondsAfterTheLast) {
  StationDatabase(station_, testing_support::InsertNpm(1, 12.5, 20) +
                                testing_support::InsertCo2(1000));
  auto run = Start();
  const std::vector<long> at = run->MsUntilStdout(
      {"sleeping for 5 seconds", "sleeping for 5 seconds"}, kStartMs + 10000);
  ASSERT_GE(at[0], 0) << run->Stderr();
  ASSERT_GE(at[1], 0) << run->Stdout();
  EXPECT_GE(at[1] - at[0], 4500);
  EXPECT_LE(at[1] - at[0], 7500);
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
}

// A writer that holds the database locked: each read of a cycle waits a
// tenth of the cycle (500 ms) for it, then fails; the cycle after the
// five-second sleep takes that much longer, not many times more.
TEST_F(AirNetDisplayProgramTest, ReadsWaitATenthOfTheCycleForAHeldLock) {
  const std::string db_path =
      StationDatabase(station_, testing_support::InsertNpm(1, 12.5, 20) +
                                    testing_support::InsertCo2(1000));
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 5 seconds", kStartMs))
      << run->Stderr();
  testing_support::TestDatabase writer(db_path);
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  // The first line came before the lock; the two after it end locked cycles.
  const std::vector<long> at = run->MsUntilStdout(
      {"sleeping for 5 seconds", "sleeping for 5 seconds",
       "sleeping for 5 seconds"},
      kStartMs + 20000);
  writer.Exec("COMMIT;");
  ASSERT_GE(at[2], 0) << run->Stdout();
  EXPECT_GE(at[2] - at[1], 5000 + 450);
  EXPECT_LE(at[2] - at[1], 5000 + 6000);
  EXPECT_NE(run->Stderr().find("Error retrieving sensor data from database"),
            std::string::npos)
      << run->Stderr();
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
}

TEST_F(AirNetDisplayProgramTest, ShowsReadingsAndLinksAndStopsOnSigterm) {
  const std::string db_path = StationDatabase(
      station_,
      testing_support::InsertNpm(1, 12.5, 20) +
          testing_support::InsertCo2(1000) +
          testing_support::SetConfig("SARA_network_status", "booting") +
          testing_support::SetConfig("WIFI_status", "connected"));
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 5 seconds", kStartMs))
      << run->Stdout() << run->Stderr();
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station_.png(), ExpectedPanel(12.5f, 20, 1000, "booting", "connected"),
      5000, &why))
      << why;
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_EQ("", run->Stderr());
  EXPECT_TRUE(std::regex_match(
      run->Stdout(),
      std::regex(Blue("CO2 \\+ PM \\+ Network Display started") + "\n" +
                 "Opening SQLite database at " +
                 testing_support::RegexEscaped(db_path) + "\n" +
                 Blue("Initializing LED matrix\\.\\.\\.") + "\n" +
                 "\x1b\\[32mLED matrix initialized successfully\x1b\\[0m\n" +
                 Blue("Starting display loop") + "\n" +
                 Blue("Querying sensor data from database\\.\\.\\.") + "\n" +
                 "  Retrieved PM values - PM2\\.5: 12\\.5, PM10: 20\n"
                 "  Retrieved CO2 value: 1000 ppm\n"
                 "Update complete, sleeping for 5 seconds\\.\\.\\.\n"
                 "Program terminating, cleaning up\\.\\.\\.\n"
                 "CO2 \\+ PM \\+ Network Display terminated\n")))
      << run->Stdout();
}

// Nothing to read: both error lines each cycle, no values (no 0 with a
// green "BON") and "unknown" links (two red squares) on the panel. A view in
// place of a table is not read, whatever it holds: one over a query without end
// would hold the program in its first cycle for good. The cycle comes round
// every five seconds.
TEST_F(AirNetDisplayProgramTest, NothingToReadShowsNoValuesAndUnknownLinks) {
  const struct {
    const char *name;
    const char *sql;
  } cases[] = {
      {"no tables", ""},
      {"views in place of the tables",
       "CREATE VIEW data_NPM AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
       "SELECT x + 1 FROM c) SELECT x AS PM25, x AS PM10 FROM c ORDER BY x;"
       "CREATE VIEW data_CO2 AS SELECT 1234 AS CO2;"
       "CREATE VIEW config_table AS SELECT 'SARA_network_status' AS key, "
       "'connected' AS value UNION ALL SELECT 'WIFI_status', 'connected';"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedStation station;
    mkdir((station.root() + "/sqlite").c_str(), 0755);
    testing_support::TestDatabase(station.root() + "/sqlite/sensors.db")
        .Exec(c.sql);
    auto run = station.Start(AIR_NET_DISPLAY_BINARY, {});
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return Occurrences(run->Stdout(), "sleeping") == 2; }, 30000))
        << run->Stdout() << run->Stderr();
    std::string why;
    EXPECT_TRUE(testing_support::WaitForPanel(
        station.png(), ExpectedPanel({}, {}, {}, "unknown", "unknown"), 5000,
        &why))
        << why;
    testing_support::ExpectCleanStopOnSigterm(run.get(), station.png());
    EXPECT_EQ(
        "Error retrieving sensor data from database\n"
        "Error retrieving network data from database\n"
        "Error retrieving sensor data from database\n"
        "Error retrieving network data from database\n",
        run->Stderr());
  }
}

// The database file is the station writer's to make: while it is missing
// each cycle says so (nothing is created), and the cycle after the writer
// made it reads it.
TEST_F(AirNetDisplayProgramTest,
       MissingDatabaseIsReportedEachCycleAndReadOnceMade) {
  mkdir((station_.root() + "/sqlite").c_str(), 0755);
  const std::string db_path = station_.root() + "/sqlite/sensors.db";
  auto run = Start();
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Occurrences(run->Stdout(), "sleeping") == 2; }, 30000))
      << run->Stdout() << run->Stderr();
  struct stat st;
  EXPECT_NE(0, stat(db_path.c_str(), &st)) << "the program made the file";
  const std::string missing =
      "Error opening SQLite database: unable to open database file\n";
  const std::string cycle = missing +
                            "Error retrieving sensor data from database\n"
                            "Error retrieving network data from database\n";
  EXPECT_EQ(missing + cycle + cycle, run->Stderr())
      << "at the start and in each cycle";
  const std::string fresh = station_.root() + "/sqlite/fresh.db";
  testing_support::TestDatabase(fresh).Exec(
      station::kStationSchema + testing_support::InsertNpm(1, 12.5, 20) +
      testing_support::InsertCo2(1000) +
      testing_support::SetConfig("SARA_network_status", "booting"));
  ASSERT_EQ(0, rename(fresh.c_str(), db_path.c_str()));
  ASSERT_TRUE(run->WaitForStdout("Retrieved CO2 value: 1000 ppm", 20000))
      << run->Stdout() << run->Stderr();
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station_.png(), ExpectedPanel(12.5f, 20, 1000, "booting", "unknown"),
      5000, &why))
      << why;
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_NE(
      std::string::npos,
      run->Stdout().find("\x1b[34mDatabase file found, opened " + db_path))
      << run->Stdout();
}

// Without 9x18B.bdf nothing is drawn, though the screen does not use it.
TEST_F(AirNetDisplayProgramTest, MissingLargeFontLeavesThePanelBlank) {
  StationDatabase(station_, testing_support::InsertNpm(1, 80, 80) +
                                testing_support::InsertCo2(2000));
  ASSERT_EQ(0, unlink((station_.root() + "/matrix/fonts/9x18B.bdf").c_str()));
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 5 seconds", kStartMs))
      << run->Stderr();
  // Some refreshes later the panel is still blank.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  MemoryCanvas panel(0, 0);
  ASSERT_TRUE(testing_support::ReadPanelPicture(station_.png(), &panel));
  EXPECT_TRUE(panel.IsBlack());
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_EQ(
      "Error retrieving network data from database\n"
      "Error loading fonts!\n"
      "  font file " + station_.root() + "/matrix/fonts/9x18B.bdf: "
      "No such file or directory\n",
      run->Stderr());
}

TEST_F(AirNetDisplayProgramTest, StartFailures) {
  const struct {
    const char *name;
    bool directory_at_database_path;
    const char *settings;
    const char *stderr_end;
    const char *stdout_end;
  } cases[] = {
      {"database that cannot be opened (a directory)", true, "panel=fm6126a",
       "Error opening SQLite database: unable to open database file\n",
       "sensors.db\n"},
      {"matrix that cannot be created", false,
       "panel=fm6126a,no-such-setting=1", "Error creating LED matrix canvas\n",
       "Initializing LED matrix...\x1b[0m\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedStation station;
    mkdir((station.root() + "/sqlite").c_str(), 0755);
    if (c.directory_at_database_path) {
      mkdir((station.root() + "/sqlite/sensors.db").c_str(), 0755);
    }
    auto run = station.Start(AIR_NET_DISPLAY_BINARY, {}, c.settings);
    ASSERT_TRUE(run->WaitForExit(kStartMs));
    EXPECT_EQ(1, run->exit_code());
    const std::string err = run->Stderr(), out = run->Stdout();
    ASSERT_GE(err.size(), strlen(c.stderr_end));
    EXPECT_EQ(c.stderr_end, err.substr(err.size() - strlen(c.stderr_end)));
    ASSERT_GE(out.size(), strlen(c.stdout_end));
    EXPECT_EQ(c.stdout_end, out.substr(out.size() - strlen(c.stdout_end)));
  }
}

// What one cycle reads, on a connection opened as the program opens it.
struct CycleCase {
  const char *name;
  std::string setup;  // SQL after the schema; empty: no schema either
  // Done once the connection is open; may leave a writer holding a lock.
  std::function<void(const std::string &path,
                     std::unique_ptr<testing_support::TestDatabase> *writer)>
      fault;
  Shown expected;           // After a cycle that showed values.
  Shown expected_at_start;  // After the first cycle: nothing shown yet.
  const char *errors;
};

// A read that fails with an error keeps what the screen showed (its error
// line is still printed): a writer's lock held past the busy timeout, a file
// that is no database, a link state beyond the length bound. In the first
// cycle such a read shows no value (never 0 with a green "BON"). An empty
// or missing table reads no value and "unknown".
TEST(ReadStation, KeepsWhatIsShownWhenAReadFails) {
  const std::string readings =
      testing_support::InsertNpm(1, 5, 6) + testing_support::InsertCo2(700) +
      testing_support::SetConfig("SARA_network_status", "booting") +
      testing_support::SetConfig("WIFI_status", "connected");
  const std::string huge_state =
      "INSERT INTO config_table VALUES ('SARA_network_status', "
      "printf('%.*c', " +
      std::to_string(station::kMaxValueBytes + 1) + ", 'x'));";
  const Shown before = {12, 34, 567, "connected", "hotspot"};
  const char kBoth[] =
      "Error retrieving sensor data from database\n"
      "Error retrieving network data from database\n";
  const CycleCase cases[] = {
      {"readable",
       readings,
       nullptr,
       {5, 6, 700, "booting", "connected"},
       {5, 6, 700, "booting", "connected"},
       ""},
      {"locked past the busy timeout", readings,
       [](const std::string &path,
          std::unique_ptr<testing_support::TestDatabase> *writer) {
         writer->reset(new testing_support::TestDatabase(path));
         (*writer)->Exec("BEGIN EXCLUSIVE;");
       },
       before, Shown{}, kBoth},
      {"no database", readings,
       [](const std::string &path,
          std::unique_ptr<testing_support::TestDatabase> *) {
         testing_support::WriteFile(path, std::string(4096, 'x'));
       },
       before, Shown{}, kBoth},
      {"modem state beyond the bound",
       testing_support::InsertNpm(1, 5, 6) + testing_support::InsertCo2(700) +
           huge_state + testing_support::SetConfig("WIFI_status", "connected"),
       nullptr,
       {5, 6, 700, "connected", "connected"},
       {5, 6, 700, "unknown", "connected"},
       "Error retrieving network data from database\n"},
      {"empty tables",
       "",
       nullptr,
       {{}, {}, {}, "unknown", "unknown"},
       {{}, {}, {}, "unknown", "unknown"},
       kBoth},
  };
  for (const CycleCase &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string path = dir.File("sensors.db");
    testing_support::TestDatabase(path).Exec(station::kStationSchema + c.setup);
    station::StationConnection db(path, 5);
    ASSERT_TRUE(db.Open());
    std::unique_ptr<testing_support::TestDatabase> writer;
    if (c.fault) c.fault(path, &writer);
    const struct {
      Shown before;
      const Shown &expected;
    } runs[] = {{before, c.expected}, {Shown{}, c.expected_at_start}};
    for (const auto &run : runs) {
      Shown shown = run.before;
      const auto console = testing_support::CaptureConsole(
          [&] { ReadStation(db.get(), &shown); });
      EXPECT_EQ(c.errors, console.err);
      EXPECT_EQ(run.expected.pm25, shown.pm25);
      EXPECT_EQ(run.expected.pm10, shown.pm10);
      EXPECT_EQ(run.expected.co2, shown.co2);
      EXPECT_EQ(run.expected.network_status, shown.network_status);
      EXPECT_EQ(run.expected.wifi_status, shown.wifi_status);
    }
  }
}

// Missing tables, or no database file yet: nothing to show.
TEST(ReadStation, MissingTablesReadNoValueAndUnknown) {
  testing_support::TempDir dir;
  testing_support::TestDatabase{dir.File("sensors.db")};  // No tables.
  station::StationConnection db(dir.File("sensors.db"), 5);
  ASSERT_TRUE(db.Open());
  for (sqlite3 *handle : {db.get(), static_cast<sqlite3 *>(nullptr)}) {
    SCOPED_TRACE(handle ? "no tables" : "no database file");
    Shown shown = {12, 34, 567, "connected", "hotspot"};
    testing_support::CaptureConsole([&] { ReadStation(handle, &shown); });
    EXPECT_FALSE(shown.pm25);
    EXPECT_FALSE(shown.pm10);
    EXPECT_FALSE(shown.co2);
    EXPECT_EQ("unknown", shown.network_status);
    EXPECT_EQ("unknown", shown.wifi_status);
  }
}

// A database renamed over the one in use: the next cycle says so, reads the
// new file and shows its values.
TEST_F(AirNetDisplayProgramTest, FollowsADatabaseReplacedUnderIt) {
  const std::string db_path = StationDatabase(
      station_,
      testing_support::InsertNpm(1, 12.5, 20) +
          testing_support::InsertCo2(1000) +
          testing_support::SetConfig("SARA_network_status", "booting"));
  auto run = Start();
  ASSERT_TRUE(run->WaitForStdout("sleeping for 5 seconds", kStartMs))
      << run->Stdout() << run->Stderr();
  const std::string fresh = station_.root() + "/sqlite/fresh.db";
  testing_support::TestDatabase(fresh).Exec(
      station::kStationSchema + testing_support::InsertNpm(1, 55, 80) +
      testing_support::InsertCo2(1600) +
      testing_support::SetConfig("SARA_network_status", "connected") +
      testing_support::SetConfig("WIFI_status", "hotspot"));
  ASSERT_EQ(0, rename(fresh.c_str(), db_path.c_str()));
  ASSERT_TRUE(run->WaitForStdout("Retrieved CO2 value: 1600 ppm", 15000))
      << run->Stdout() << run->Stderr();
  std::string why;
  EXPECT_TRUE(testing_support::WaitForPanel(
      station_.png(), ExpectedPanel(55, 80, 1600, "connected", "hotspot"), 5000,
      &why))
      << why;
  testing_support::ExpectCleanStopOnSigterm(run.get(), station_.png());
  EXPECT_EQ(1, Occurrences(run->Stdout(),
                           "Database file replaced, reopening " + db_path))
      << run->Stdout();
}

}  // namespace
}  // namespace air_net_display
