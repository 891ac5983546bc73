// The life of air-net-display: start, the five-second update cycle, clean
// stop on SIGINT or SIGTERM.
#ifndef AIR_NET_DISPLAY_NET_DISPLAY_PROGRAM_H
#define AIR_NET_DISPLAY_NET_DISPLAY_PROGRAM_H

#include <atomic>
#include <string>

namespace air_net_display {

// The update cycles run while this is true.
extern std::atomic<bool> running;

// SIGINT and SIGTERM: only clears `running`.
void signal_handler(int signal_number);

// The whole program on the database at db_path; returns the exit code.
int RunAirNetDisplay(const std::string &db_path);

}  // namespace air_net_display

#endif  // AIR_NET_DISPLAY_NET_DISPLAY_PROGRAM_H
