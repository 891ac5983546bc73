// The life of air-display: start, the ten-second update cycle, clean stop on
// SIGINT or SIGTERM.
#ifndef AIR_DISPLAY_DASHBOARD_PROGRAM_H
#define AIR_DISPLAY_DASHBOARD_PROGRAM_H

#include <sqlite3.h>

#include <atomic>
#include <string>

namespace air_display {

// The update cycles run while this is true.
extern std::atomic<bool> running;

// SIGINT and SIGTERM: only clears `running`.
void signal_handler(int signal_number);

// Prints the names of the database's tables between two rulers.
void list_database_tables(sqlite3 *db);

// The whole program on the database at db_path; returns the exit code.
int RunAirDisplay(const std::string &db_path);

}  // namespace air_display

#endif  // AIR_DISPLAY_DASHBOARD_PROGRAM_H
