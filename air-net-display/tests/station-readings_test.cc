// The readings of air-net-display on real SQLite files, and its console
// colours.
#include "station-readings.h"

#include <gtest/gtest.h>

#include <string>

#include "console-log.h"
#include "station-database.h"
#include "testing/test-database.h"

namespace air_net_display {
namespace {

using station::kStationSchema;
using testing_support::InsertCo2;
using testing_support::InsertNpm;
using testing_support::SetConfig;
using testing_support::TempDir;
using testing_support::TestDatabase;

// A preset that no case expects back, so a reading the call fails to set shows up as -99 instead
// of passing for none or for 0.
constexpr float kUntouched = -99.0f;
// Expected even when the tables are missing or locked, so it is printed whatever the queries give.
const char kQueryLine[] =
    "\x1b[34mQuerying sensor data from database...\x1b[0m\n";

// Colour names match by exact case: "red" and the empty name both fall back to code 37, while
// "RED" gives 31.
TEST(ConsoleLog, WrapsTheLineInItsColour) {
  const struct {
    const char *colour;
    const char *line;
  } cases[] = {
      {"BLUE", "\x1b[34mtext\x1b[0m\n"},   {"GREEN", "\x1b[32mtext\x1b[0m\n"},
      {"YELLOW", "\x1b[33mtext\x1b[0m\n"}, {"RED", "\x1b[31mtext\x1b[0m\n"},
      {"red", "\x1b[37mtext\x1b[0m\n"},    {"", "\x1b[37mtext\x1b[0m\n"},
  };
  for (const auto &c : cases) {
    // Each capture is ended by GetCapturedStdout before the next one starts, since gtest allows
    // one stdout capture at a time.
    testing::internal::CaptureStdout();
    log(c.colour, "text");
    EXPECT_EQ(c.line, testing::internal::GetCapturedStdout()) << c.colour;
  }
}

TEST(SensorData, NewestRowOfEachTable) {
  struct Case {
    const char *name;
    std::string setup;  // After the station schema.
    // True when both tables gave a row; one empty table makes it false even though the other
    // table's values are still delivered.
    bool ok;
    station::Reading pm25, pm10, co2;  // None: nothing to show.
    const char *out;                   // stdout after the query line.
  };
  // The row inserted last wins: after 30/40 and then 12.5/20 the PM values are 12.5 and 20. A row
  // holding NULL still counts as a row and reads as 0 with ok true, unlike an empty table, which
  // reads none. The text '17.25' is converted to the number.
  const Case cases[] = {
      {"both tables filled",
       InsertNpm(1, 30, 40) + InsertNpm(1, 12.5, 20) + InsertCo2(900) +
           InsertCo2(415),
       true, 12.5f, 20, 415,
       "  Retrieved PM values - PM2.5: 12.5, PM10: 20\n"
       "  Retrieved CO2 value: 415 ppm\n"},
      {"empty data_NPM: PM reads none, CO2 is read",
       InsertCo2(1234.5),
       false,
       {},
       {},
       1234.5f,
       "  Retrieved CO2 value: 1234.5 ppm\n"},
      {"empty data_CO2: CO2 reads none",
       InsertNpm(1, 2, 3),
       false,
       2,
       3,
       {},
       "  Retrieved PM values - PM2.5: 2, PM10: 3\n"},
      {"missing tables read none, nothing printed",
       "DROP TABLE data_NPM; DROP TABLE data_CO2;",
       false,
       {},
       {},
       {},
       ""},
      {"NULL and text values",
       "INSERT INTO data_NPM (PM25, PM10) VALUES (NULL, '17.25');" +
           InsertCo2(0),
       true, 0, 17.25f, 0,
       "  Retrieved PM values - PM2.5: 0, PM10: 17.25\n"
       "  Retrieved CO2 value: 0 ppm\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchDatabase db(c.setup);
    station::Reading pm25 = kUntouched, pm10 = kUntouched, co2 = kUntouched;
    bool ok;
    testing_support::ConsoleOutput output = testing_support::CaptureConsole(
        [&] { ok = get_sensor_data(db.handle(), pm25, pm10, co2); });
    // A missing table is an expected state, so it must leave stderr empty too.
    EXPECT_EQ("", output.err);
    EXPECT_EQ(kQueryLine + std::string(c.out), output.out);
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.pm25, pm25);
    EXPECT_EQ(c.pm10, pm10);
    EXPECT_EQ(c.co2, co2);
  }
}

TEST(NetworkStatus, StatesFromConfigTable) {
  struct Case {
    const char *name;
    std::string setup;
    // Follows the modem key alone: a missing Wi-Fi key still gives true, a missing modem key gives
    // false even when the Wi-Fi state was read.
    bool ok;
    const char *modem, *wifi;
  };
  // An absent row sets its state to "unknown", but an absent table leaves both strings as the
  // caller had them. A NULL value also reads as "unknown", yet its row counts as found, so ok
  // stays true.
  const Case cases[] = {
      {"both keys",
       SetConfig("SARA_network_status", "connected") +
           SetConfig("WIFI_status", "hotspot"),
       true, "connected", "hotspot"},
      {"no modem key", SetConfig("WIFI_status", "connected"), false, "unknown",
       "connected"},
      {"no Wi-Fi key", SetConfig("SARA_network_status", "booting"), true,
       "booting", "unknown"},
      {"no rows", "", false, "unknown", "unknown"},
      {"missing table: states untouched", "DROP TABLE config_table;", false,
       "before", "before"},
      {"NULL values read as unknown",
       "INSERT INTO config_table VALUES ('SARA_network_status', NULL);"
       "INSERT INTO config_table VALUES ('WIFI_status', NULL);",
       true, "unknown", "unknown"},
      {"exact key, case kept",
       SetConfig("sara_network_status", "connected") +
           SetConfig("WIFI_status", "Connected"),
       false, "unknown", "Connected"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchDatabase db(c.setup);
    // Differs from "unknown", which tells a state that was set from one left alone.
    std::string modem = "before", wifi = "before";
    testing::internal::CaptureStdout();
    bool ok = get_network_status(db.handle(), modem, wifi);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.modem, modem);
    EXPECT_EQ(c.wifi, wifi);
  }
}

// Rollback journal, a writer holding the exclusive lock, no busy timeout.
TEST(NetworkStatus, LockedDatabaseReadsNothing) {
  // Declared before both connections, so it is destroyed after them.
  TempDir dir;
  TestDatabase writer(dir.File("sensors.db"));
  ASSERT_TRUE(writer.Exec(kStationSchema + InsertNpm(1, 2, 3) + InsertCo2(4) +
                          SetConfig("SARA_network_status", "connected")));
  // A second connection is needed because SQLite locks act between connections; the writer could
  // still read its own locked file.
  TestDatabase reader(dir.File("sensors.db"));
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;" + InsertCo2(5)));
  // Starts at 0 because a locked read must leave it there, whereas a missing table turns the
  // reading into none.
  station::Reading pm25, pm10, co2 = 0;
  std::string modem, wifi;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(get_sensor_data(reader.handle(), pm25, pm10, co2));
  EXPECT_FALSE(get_network_status(reader.handle(), modem, wifi));
  // The exact match also shows that no "Retrieved" line follows a failed read and that the network
  // query prints nothing.
  EXPECT_EQ(kQueryLine, testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, co2);
  // Ending the transaction releases the lock, and the same reader connection then works without
  // being reopened.
  ASSERT_TRUE(writer.Exec("COMMIT;"));
  EXPECT_TRUE(get_network_status(reader.handle(), modem, wifi));
  EXPECT_EQ("connected", modem);
}

}  // namespace
}  // namespace air_net_display
