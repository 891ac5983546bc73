// The register blocks are mapped from /dev/mem at the board's peripheral
// base plus the block's offset. A Pi 4's base, 0xFE000000, is above 2 GiB:
// with a 32-bit signed off_t the offset turns negative and the mapping fails
// or lands elsewhere. The test's /dev/mem is a sparse file under a test root
// with a marker at each block's Pi 4 address; the mapping must show it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "register-mapping.h"
#include "system-files.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

static_assert(sizeof(off_t) == 8, "the library needs 64-bit file offsets");

constexpr uint64_t kPi4PeripheralBase = 0xFE000000u;

struct Block {
  uint32_t offset;  // from the peripheral base
  uint32_t marker;
};

// GPIO, system timer, PWM and clock manager.
constexpr Block kBlocks[] = {
    {0x200000, 0x6770696fu},
    {0x003000, 0x74696d65u},
    {0x20C000, 0x70776d30u},
    {0x101000, 0x636c6b30u},
};

class SparseDevMemRoot {
 public:
  SparseDevMemRoot() {
    root_ = scratch_.path();
    EXPECT_FALSE(root_.empty());
    EXPECT_EQ(system(("mkdir -p " + root_ + "/proc " + root_ + "/dev").c_str()), 0);
    // A Pi 4 (revision type 0x11).
    std::ofstream(root_ + "/proc/cpuinfo")
        << "processor\t: 0\nHardware\t: BCM2835\nRevision\t: c03111\n";
    const int fd = open((root_ + "/dev/mem").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(fd, 0);
    for (const Block &block : kBlocks) {
      const uint64_t at = kPi4PeripheralBase + block.offset;
      EXPECT_EQ(pwrite(fd, &block.marker, sizeof(block.marker), off_t(at)),
                ssize_t(sizeof(block.marker)));
    }
    EXPECT_EQ(ftruncate(fd, off_t(kPi4PeripheralBase + 0x300000)), 0);
    close(fd);
  }
  const std::string &path() const { return root_; }

 private:
  const testing_support::TempDir scratch_;
  std::string root_;
};

TEST(PeripheralOffset, Pi4BlocksAboveTwoGibArriveWhole) {
  SparseDevMemRoot root;
  for (const Block &block : kBlocks) {
    SCOPED_TRACE(testing::Message() << "block at 0x" << std::hex << block.offset);
    // The board is determined once per process: each mapping in a child.
    const pid_t pid = fork();
    if (pid == 0) {
      unsetenv("RGB_MATRIX_EMULATOR");
      internal::SetSystemRoot(root.path());
      const uint32_t *registers = mmap_bcm_register(block.offset);
      _exit(registers == nullptr ? 2 : registers[0] == block.marker ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the block was not mapped";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the block was mapped from elsewhere";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace rgb_matrix
