// Paths of the station's files. They live under the station root,
// /var/www/brizel_station, which the environment variable
// BRIZEL_STATION_ROOT replaces for development and tests.
#ifndef STATION_STATION_ROOT_H
#define STATION_STATION_ROOT_H

#include <string>

namespace station {

constexpr const char kDefaultStationRoot[] = "/var/www/brizel_station";

// The root in use: BRIZEL_STATION_ROOT when set and not empty (a relative
// root is taken from the working directory at the first call), else the
// default. Never ends in '/'.
const std::string &StationRoot();

// relative ("sqlite/sensors.db") under the station root.
std::string StationPath(const char *relative);

}  // namespace station

#endif  // STATION_STATION_ROOT_H
