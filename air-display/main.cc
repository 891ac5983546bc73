// air-display: the station's main dashboard on the LED panel.
#include <string>

#include "dashboard-program.h"
#include "station-root.h"

// The station database, under the station root (BRIZEL_STATION_ROOT).
const std::string DB_PATH = station::StationPath("sqlite/sensors.db");

int main(int, char **) { return air_display::RunAirDisplay(DB_PATH); }
