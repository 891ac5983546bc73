/*
 * Makes a uniquely named directory that lives as long as its object, and reads and writes whole
 * files in binary mode. An empty path marks a directory that could not be made.
 */
#include "temp-dir.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace station_testing {

TempDir::TempDir() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/station-test-XXXXXX";
  // mkdtemp() replaces the X's in place, so the pattern then holds the real name.
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  } else {
    perror(pattern.c_str());
  }
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code error;
  // The error_code form reports failure without throwing from the destructor.
  std::filesystem::remove_all(path_, error);
  if (error) fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void WriteFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  // A file that cannot be opened reads as an empty string.
  content << in.rdbuf();
  return content.str();
}

}  // namespace station_testing
