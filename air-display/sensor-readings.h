// The readings of air-display from the station database: averaged
// particulates and the newest CO2 value, with their console lines.
#ifndef AIR_DISPLAY_SENSOR_READINGS_H
#define AIR_DISPLAY_SENSOR_READINGS_H

#include <sqlite3.h>

#include <string>

namespace air_display {

// Local time now as "%Y-%m-%d %H:%M:%S": the time stamp of every console
// line of the program.
std::string get_current_time();

// Averages of PM10, PM2.5 and PM1 over the six newest rows of data_NPM (all
// rows when there are fewer; NULLs are left out, no values read as 0).
// False, with the references untouched, when the table is missing or the
// query yields no row.
bool get_npm_data(sqlite3 *db, float &pm10, float &pm25, float &pm1);

// The newest CO2 value of data_CO2. False, with the reference untouched,
// when the query fails or the table is empty.
bool get_co2_data(sqlite3 *db, float &co2);

}  // namespace air_display

#endif  // AIR_DISPLAY_SENSOR_READINGS_H
