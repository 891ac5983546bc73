// Scratch files for the programs' tests.
#ifndef STATION_TESTING_TEMP_DIR_H
#define STATION_TESTING_TEMP_DIR_H

#include <string>

namespace station_testing {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it
// at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string &path, const std::string &content);
std::string ReadFile(const std::string &path);

}  // namespace station_testing

#endif  // STATION_TESTING_TEMP_DIR_H
