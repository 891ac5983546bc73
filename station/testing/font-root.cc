/*
 * Builds a scratch station root with its own font copies and supplies the ways to spoil one. The
 * constructor makes the directories before copying into them and sets the environment variable
 * last; a test then damages a copy through a BrokenFont and mends it with Restore.
 */
#include "testing/font-root.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace testing_support {

FontRoot::FontRoot(const std::string &build_dir) : build_dir_(build_dir) {
  if (scratch_.path().empty()) return;
  root_ = scratch_.path();
  mkdir((root_ + "/matrix").c_str(), 0755);
  mkdir((root_ + "/matrix/fonts").c_str(), 0755);
  Restore("6x9.bdf");
  Restore("9x18B.bdf");
  setenv("BRIZEL_STATION_ROOT", root_.c_str(), 1);
}

FontRoot::~FontRoot() {}

void FontRoot::Restore(const std::string &name) const {
  const std::string path = root_ + "/matrix/fonts/" + name;
  // Removes an empty directory left by a test; on a regular file it just fails, and the truncating
  // open overwrites that file.
  rmdir(path.c_str());
  std::ifstream in(build_dir_ + "/matrix/fonts/" + name, std::ios::binary);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << in.rdbuf();
}

const std::vector<BrokenFont> &BrokenFonts() {
  const auto write = [](const char *content) {
    return [content](const std::string &path) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    };
  };
  static const std::vector<BrokenFont> fonts = {
      {"0 bytes", write("")},
      {"garbage", write("\x7f\x45LF\x02\x01\x01 not a font\n\xff\xfe")},
      {"a directory",
       [](const std::string &path) {
         // mkdir fails while a file still holds the name.
         unlink(path.c_str());
         mkdir(path.c_str(), 0755);
       }},
      {"a BDF without characters",
       write("STARTFONT 2.1\nFONT -x\nSIZE 9 75 75\n"
             "FONTBOUNDINGBOX 6 9 0 -2\nCHARS 0\nENDFONT\n")},
  };
  return fonts;
}

}  // namespace testing_support
