// What air-net-display reads from the station database each cycle: the
// newest particulate and CO2 rows and the two link states of config_table.
#ifndef AIR_NET_DISPLAY_STATION_READINGS_H
#define AIR_NET_DISPLAY_STATION_READINGS_H

#include <sqlite3.h>

#include <string>

#include "station-rating.h"

namespace air_net_display {

// PM2.5 and PM10 of the newest data_NPM row and the newest CO2 value; none
// for a value whose table is empty or missing (nothing to show, never a 0
// that was not measured). A read that fails with an error (busy past the
// timeout, not a database, a value beyond the bound) leaves its values as
// they were. True when both rows were read.
bool get_sensor_data(sqlite3 *db, station::Reading &pm25,
                     station::Reading &pm10, station::Reading &co2);

// The modem state (key SARA_network_status) and the Wi-Fi state (key
// WIFI_status): the stored text, "unknown" without a row or for a NULL
// value, untouched when the query cannot be prepared or the read fails with
// an error. True when the modem row was read; *failed (when given) tells
// whether the modem read failed with an error.
bool get_network_status(sqlite3 *db, std::string &network_status,
                        std::string &wifi_status, bool *failed = nullptr);

}  // namespace air_net_display

#endif  // AIR_NET_DISPLAY_STATION_READINGS_H
