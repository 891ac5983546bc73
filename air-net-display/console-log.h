// The coloured console lines of air-net-display.
#ifndef AIR_NET_DISPLAY_CONSOLE_LOG_H
#define AIR_NET_DISPLAY_CONSOLE_LOG_H

#include <string>

namespace air_net_display {

// One line on standard output in the ANSI colour named "BLUE", "GREEN",
// "YELLOW" or "RED" (exact, upper case); any other name prints white.
void log(const std::string &colour, const std::string &text);

}  // namespace air_net_display

#endif  // AIR_NET_DISPLAY_CONSOLE_LOG_H
