#include "system-files.h"

#include <mutex>

#include "platform.h"

namespace rgb_matrix {
namespace internal {

namespace {
std::mutex root_mutex;
bool root_chosen = false;
std::string system_root;
}  // namespace

const std::string &SystemRoot() {
  std::lock_guard<std::mutex> l(root_mutex);
  if (!root_chosen) {
    // The emulated board, when selected, brings its own root.
    system_root = ThePlatform().DefaultSystemRoot();
    root_chosen = true;
  }
  return system_root;
}

void SetSystemRoot(const std::string &root) {
  std::lock_guard<std::mutex> l(root_mutex);
  system_root = root;
  root_chosen = true;
}

std::string SystemPath(const char *absolute_path) {
  return SystemRoot() + absolute_path;
}

}  // namespace internal
}  // namespace rgb_matrix
