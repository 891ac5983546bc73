#include "system-files.h"

#include <mutex>

#include "platform.h"

namespace rgb_matrix {
namespace internal {

namespace {
std::mutex root_mutex;
std::string test_root;  // "": none set.
}  // namespace

std::string SystemRoot() {
  {
    std::lock_guard<std::mutex> l(root_mutex);
    if (!test_root.empty()) return test_root;
  }
  // The emulated board, when selected, brings its own root.
  return ThePlatform().DefaultSystemRoot();
}

void SetSystemRoot(const std::string &root) {
  std::lock_guard<std::mutex> l(root_mutex);
  test_root = root;
}

std::string SystemPath(const char *absolute_path) {
  return SystemRoot() + absolute_path;
}

}  // namespace internal
}  // namespace rgb_matrix
