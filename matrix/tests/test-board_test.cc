// The emulated board as a test fixture: its own outputs, gone with the
// process, and the record of the stores a test asks for.
#include "testing/test-board.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "led-matrix.h"
#include "register-access.h"
#include "register-mapping.h"
#include "testing/child-process.h"
#include "testing/store-record.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::StoreRecord;
using testing_support::TestBoard;

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The picture and the trace land in the board's own folder, which the
// child's exit removes again.
TEST(TestBoard, OutputsOfItsOwnGoneWithTheProcess) {
  const std::string kept = "/tmp/test-board-folder-" + std::to_string(getpid());
  OnOwnBoard(
      "",
      [&](TestBoard &board) {
        CHILD_EXPECT(board.png() != board.vcd());
        CHILD_EXPECT(Exists(board.vcd()));
        // Tell the parent where the folder was.
        const std::string folder = board.png().substr(0, board.png().rfind('/'));
        FILE *f = fopen(kept.c_str(), "w");
        CHILD_EXPECT(f != nullptr);
        fputs(folder.c_str(), f);
        fclose(f);
        return true;
      },
      TestBoard::kPng | TestBoard::kVcd);
  const std::string folder = testing_support::ReadFile(kept);
  unlink(kept.c_str());
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(Exists(folder)) << folder;
}

// A record on the board sees the stores the board itself acts on.
TEST(TestBoard, RecordsTheStoresItIsAskedFor) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *gpio = mmap_bcm_register(0x200000);
    CHILD_EXPECT(gpio != nullptr);
    internal::StoreRegister(gpio + 0, 1u << 15);  // GPIO 5 an output.
    StoreRecord record;
    internal::StoreRegister(gpio + 0x1C / 4, 1u << 5);
    internal::StoreRegisterRepeated(gpio + 0x28 / 4, 1u << 5, 2);
    CHILD_EXPECT(record.StoresTo(gpio + 0x1C / 4) ==
                 std::vector<uint32_t>{1u << 5});
    CHILD_EXPECT(record.StoreCountTo(gpio + 0x28 / 4) == 3u);
    CHILD_EXPECT(record.StoreCount() == 4u);
    CHILD_EXPECT(internal::emulator::PinLevels() == 0);  // The board acted too.
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
