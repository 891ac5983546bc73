// air-net-display: particulates, CO2, the link states and a clock on the LED
// panel.
#include <string>

#include "net-display-program.h"
#include "station-root.h"

// The station database, under the station root (BRIZEL_STATION_ROOT).
const std::string DB_PATH = station::StationPath("sqlite/sensors.db");

int main(int, char **) { return air_net_display::RunAirNetDisplay(DB_PATH); }
