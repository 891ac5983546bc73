/*
 * Chooses the root at the first call and keeps it for the life of the process, so later changes to
 * the environment have no effect.
 */
#include "station-root.h"

#include <stdlib.h>
#include <unistd.h>

namespace station {

namespace {
std::string ChooseRoot() {
  const char *env = getenv("BRIZEL_STATION_ROOT");
  std::string root = (env && *env) ? env : kDefaultStationRoot;
  // Made absolute before it is kept, so a later chdir() does not move it.
  if (root[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) != nullptr) root = std::string(cwd) + "/" + root;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}
}  // namespace

const std::string &StationRoot() {
  static const std::string root = ChooseRoot();
  return root;
}

std::string StationPath(const char *relative) {
  return StationRoot() + "/" + relative;
}

}  // namespace station
