// The readers of the small /proc and /sys files: one read, bounded by the
// buffer, the text ones always terminated; and the kernel module lookup.
#include "file-readers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testing/plain-registers.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

using testing_support::TestRoot;

TEST(FileReaders, ReadersStopAtTheBufferSize) {
  const testing_support::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.File("cpuinfo");
  std::ofstream(file) << "0123456789";
  char text[5];
  EXPECT_EQ(ReadTextFileToBuffer(text, sizeof(text), file.c_str()), 4);
  EXPECT_STREQ(text, "0123");
  uint8_t bytes[4];
  EXPECT_EQ(ReadBinaryFileToBuffer(bytes, sizeof(bytes), file.c_str()), 4);
  EXPECT_EQ(bytes[3], '3');
  const std::string missing = dir.File("missing");
  EXPECT_EQ(ReadTextFileToBuffer(text, sizeof(text), missing.c_str()), -1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ReadBinaryFileToBuffer(bytes, sizeof(bytes), missing.c_str()), -1);
}

// /proc/modules is read under the system root.
TEST(LinuxModuleTest, FindsModulesByPrefixOfALine) {
  TestRoot root;
  EXPECT_FALSE(LinuxHasModuleLoaded("snd_bcm2835"));  // No /proc/modules.
  root.Write("/proc/modules",
             "i2c_dev 20480 0 - Live 0x0\nsnd_bcm2835 24576 1 - Live 0x0\n");
  EXPECT_TRUE(LinuxHasModuleLoaded("snd_bcm2835"));
  EXPECT_TRUE(LinuxHasModuleLoaded("snd_bcm"));
  EXPECT_TRUE(LinuxHasModuleLoaded("i2c_dev"));
  EXPECT_FALSE(LinuxHasModuleLoaded("bcm2835"));
  EXPECT_FALSE(LinuxHasModuleLoaded("w1_gpio"));
}

}  // namespace
}  // namespace rgb_matrix
