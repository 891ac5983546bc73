// The settings of RGB_MATRIX_EMULATOR and the board roots made from the
// board profiles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "emulator/board-root.h"
#include "emulator/settings.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {
namespace {

TEST(EmulatorSettingsTest, EmptyAndOneMeanDefaults) {
  for (const char *text : {"", "1"}) {
    Settings s;
    std::string error;
    ASSERT_TRUE(ParseSettings(text, &s, &error)) << text;
    EXPECT_EQ(s.board, "pi3");
    EXPECT_EQ(s.chip, PanelChip::kPlain);
    EXPECT_FALSE(s.terminal);
    EXPECT_EQ(s.png_scale, 1);
    EXPECT_EQ(s.vcd_frames, 2);
    // -1 lies outside the 0..4 that rowaddr= accepts, so it can't be mistaken for a type that was
    // given.
    EXPECT_EQ(s.row_address_type, -1);
    EXPECT_EQ(s.refresh_hz, 100);
    EXPECT_TRUE(s.png_path.empty() && s.vcd_path.empty() && s.root.empty());
  }
}

TEST(EmulatorSettingsTest, EverySettingIsTaken) {
  Settings s;
  std::string error;
  // Each value differs from its default, so a setting that is parsed but not stored shows up. Zero
  // is a legal value for vcdframes and refresh, unlike for scale.
  ASSERT_TRUE(ParseSettings(
      "board=pi1,panel=fm6127,terminal=/dev/pts/7,png=/tmp/p.png,scale=3,"
      "vcd=/tmp/t.vcd,vcdframes=0,rowaddr=4,root=/tmp/r,refresh=0",
      &s, &error))
      << error;
  EXPECT_EQ(s.board, "pi1");
  EXPECT_EQ(s.chip, PanelChip::kFM6127);
  EXPECT_TRUE(s.terminal);
  EXPECT_EQ(s.terminal_path, "/dev/pts/7");
  EXPECT_EQ(s.png_path, "/tmp/p.png");
  EXPECT_EQ(s.png_scale, 3);
  EXPECT_EQ(s.vcd_path, "/tmp/t.vcd");
  EXPECT_EQ(s.vcd_frames, 0);
  EXPECT_EQ(s.row_address_type, 4);
  EXPECT_EQ(s.root, "/tmp/r");
  EXPECT_EQ(s.refresh_hz, 0);

  // The same Settings object is parsed into again: the path must go from /dev/pts/7 to /dev/tty
  // and the chip from kFM6127 to kFM6126A, so nothing of the first parse may show through here.
  ASSERT_TRUE(ParseSettings("terminal,panel=fm6126a", &s, &error));
  EXPECT_TRUE(s.terminal);
  EXPECT_EQ(s.terminal_path, "/dev/tty");  // The controlling terminal.
  EXPECT_EQ(s.chip, PanelChip::kFM6126A);
}

TEST(EmulatorSettingsTest, BadSettingsAreErrorsNamingThem) {
  // Each message is the part of the error that names the setting at fault. A repeated setting is
  // refused even when both values agree, and terminal counts as the same setting with or without a
  // path. scale= and vcdframes= are refused without the output they apply to, even though their
  // values are in range.
  const struct {
    const char *text;
    const char *message;
  } kCases[] = {
      {"bogus", "unknown setting 'bogus'"},
      {"png=/tmp/x.png,colour=red", "unknown setting 'colour=red'"},
      {"board=pi6", "board=pi6 is not one of pi1, pi2, pi3, pi4, pi5"},
      {"panel=fm6128", "panel=fm6128 is not one of plain, fm6126a, fm6127"},
      {"scale=0", "scale=0 is not a number in 1..64"},
      {"scale=2x", "scale=2x is not a number"},
      {"rowaddr=5", "rowaddr=5 is not one of 0..4"},
      {"refresh=-1", "refresh=-1 is not a rate"},
      {"vcdframes=some", "vcdframes=some is not a number"},
      {"png=", "setting 'png' needs a value"},
      {"root", "setting 'root' needs a value"},
      {"png=/tmp/a.png,board=pi2,png=/tmp/b.png", "setting 'png' is given twice"},
      {"terminal,terminal=/dev/pts/1", "setting 'terminal' is given twice"},
      {"refresh=50,refresh=50", "setting 'refresh' is given twice"},
      {"scale=4", "scale= sizes the picture of png=, which is not given"},
      {"vcdframes=0,png=/tmp/p.png",
       "vcdframes= cuts the trace of vcd=, which is not given"},
  };
  for (const auto &c : kCases) {
    Settings s;
    std::string error;
    EXPECT_FALSE(ParseSettings(c.text, &s, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.text << " -> " << error;
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(error.rfind("RGB_MATRIX_EMULATOR: ", 0), 0u) << error;
  }
}

// Returns the bytes unchanged, including NULs. A file that can't be opened gives an empty string,
// the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BoardRootTest, EachBoardHasItsRevisionAndTheTuningFiles) {
  // The compatible text holds two NUL-terminated strings, so its length is passed explicitly: 21 +
  // 1 + 12 + 1 = 35 bytes. Without the length the string would end at the first NUL.
  const struct {
    const char *board;
    const char *revision_line;
    int processors;
    std::string compatible;  // "": no such file.
  } kBoards[] = {{"pi1", "Revision\t: 900032", 1, ""},
                 {"pi2", "Revision\t: a01041", 4, ""},
                 {"pi3", "Revision\t: a02082", 4, ""},
                 {"pi4", "Revision\t: c03111", 4, ""},
                 {"pi5", "Revision\t: c04170", 4,
                  std::string("raspberrypi,5-model-b\0brcm,bcm2712\0", 35)}};
  for (const auto &b : kBoards) {
    const testing_support::TempDir scratch;
    const std::string root = scratch.path();
    ASSERT_FALSE(root.empty());
    std::string error;
    ASSERT_TRUE(MakeBoardRoot(root, b.board, &error)) << error;
    const std::string cpuinfo = ReadFile(root + "/proc/cpuinfo");
    EXPECT_NE(cpuinfo.find(b.revision_line), std::string::npos) << cpuinfo;
    size_t processors = 0;
    // Each search resumes one character after the start of the last match, so an entry is counted
    // once and the loop ends at npos.
    for (size_t at = 0; (at = cpuinfo.find("processor\t:", at)) != std::string::npos; ++at)
      ++processors;
    EXPECT_EQ(processors, static_cast<size_t>(b.processors)) << b.board;

    const std::string dt =
        ReadFile(root + "/proc/device-tree/system/linux,revision");
    // Must stop the test here on a wrong size, since the four bytes are indexed next.
    ASSERT_EQ(dt.size(), 4u);
    // The device tree stores the number with its high byte first: for the Pi 4, 00 c0 31 11
    // becomes 0xc03111. The casts to uint8_t keep a byte such as 0xc0 from being sign-extended
    // where char is signed, which would spoil the higher bits.
    const uint32_t revision = (uint8_t(dt[0]) << 24) | (uint8_t(dt[1]) << 16) |
                              (uint8_t(dt[2]) << 8) | uint8_t(dt[3]);
    EXPECT_EQ(revision, BoardRevision(b.board));
    // Compares two truths: the file exists exactly when the table gives a content for it.
    EXPECT_EQ(access((root + "/proc/device-tree/compatible").c_str(), F_OK) == 0,
              !b.compatible.empty());
    if (!b.compatible.empty()) {
      EXPECT_EQ(ReadFile(root + "/proc/device-tree/compatible"), b.compatible);
    }
    // No board has /dev/mem: the Pi 1-4 blocks are emulated memory, and a
    // Pi 5 has none of them.
    EXPECT_NE(access((root + "/dev/mem").c_str(), F_OK), 0);

    EXPECT_EQ(ReadFile(root + "/proc/modules").find("snd_bcm2835"),
              std::string::npos);
    EXPECT_EQ(ReadFile(root + "/sys/devices/system/cpu/isolated"), "3\n");
    EXPECT_EQ(ReadFile(root + "/proc/sys/kernel/sched_rt_runtime_us"),
              "950000\n");
    // Not empty also means present, as a missing file reads as empty.
    EXPECT_FALSE(
        ReadFile(root + "/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor")
            .empty());
    // RemoveTree has to take away the root directory itself as well as what is in it.
    RemoveTree(root);
    EXPECT_NE(access(root.c_str(), F_OK), 0);
  }
}

}  // namespace
}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
