// The life of air-net-display: start, the five-second update cycle, clean
// stop on SIGINT or SIGTERM.
#ifndef AIR_NET_DISPLAY_NET_DISPLAY_PROGRAM_H
#define AIR_NET_DISPLAY_NET_DISPLAY_PROGRAM_H

#include <sqlite3.h>

#include <atomic>
#include <string>

#include "station-rating.h"

namespace air_net_display {

// The update cycles run while this is true.
extern std::atomic<bool> running;

// SIGINT and SIGTERM: only clears `running`.
void signal_handler(int signal_number);

// What the screen shows: the values and link states of the last reads; no
// value before one was read.
struct Shown {
  station::Reading pm25, pm10, co2;
  std::string network_status = "unknown", wifi_status = "unknown";
};

// One cycle's reads into `shown`, with the error lines on standard error.
// An empty or missing table (or no database file, a null `db`) reads no
// value, a missing row or table "unknown" for both links; a read that fails
// with an error (the writer's lock held past
// the busy timeout, a file that is no database, a value beyond the length
// bound) keeps what is shown.
void ReadStation(sqlite3 *db, Shown *shown);

// The whole program on the database at db_path; returns the exit code.
int RunAirNetDisplay(const std::string &db_path);

}  // namespace air_net_display

#endif  // AIR_NET_DISPLAY_NET_DISPLAY_PROGRAM_H
