// The readers of the small /proc and /sys files: one read, bounded by the
// buffer, the text ones always terminated.
#include "file-readers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace rgb_matrix {
namespace {

TEST(FileReaders, ReadersStopAtTheBufferSize) {
  char dir[] = "/tmp/file-readers-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/cpuinfo";
  std::ofstream(file) << "0123456789";
  char text[5];
  EXPECT_EQ(ReadTextFileToBuffer(text, sizeof(text), file.c_str()), 4);
  EXPECT_STREQ(text, "0123");
  uint8_t bytes[4];
  EXPECT_EQ(ReadBinaryFileToBuffer(bytes, sizeof(bytes), file.c_str()), 4);
  EXPECT_EQ(bytes[3], '3');
  const std::string missing = std::string(dir) + "/missing";
  EXPECT_EQ(ReadTextFileToBuffer(text, sizeof(text), missing.c_str()), -1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ReadBinaryFileToBuffer(bytes, sizeof(bytes), missing.c_str()), -1);
  unlink(file.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace rgb_matrix
