// Scratch folders and files for the tests and benchmarks.
#ifndef TESTING_SUPPORT_TEMP_DIR_H
#define TESTING_SUPPORT_TEMP_DIR_H

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it
// at destruction; path() is empty (after a message) when none could be
// made.
class TempDir {
 public:
  TempDir() {
    const char *tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/station-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    } else {
      perror(pattern.c_str());
    }
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace testing_support

#endif  // TESTING_SUPPORT_TEMP_DIR_H
