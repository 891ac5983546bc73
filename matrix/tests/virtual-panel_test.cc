// FM6126A and FM6127 panels: the configuration registers the matrix writes
// read back from every driver chip, and without them the panel stays dark
// and says so once.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include "testing/emulated-matrix.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::TestBoard;

using testing_support::InChild;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

struct ChipCase {
  const char *name;
  const char *panel;       // The chip of the virtual panel.
  const char *panel_type;  // What the options ask to initialise.
  // Registers by latch clocks 10, 11, 12; -1: not written.
  int registers[3];
  bool lit;
  bool hint;  // The panel says it was not initialised.
};

void PrintTo(const ChipCase &c, std::ostream *os) { *os << c.name; }

bool CheckChips(const ChipCase &c, const std::string &board_name) {
  TestBoard board("board=" + board_name + ",panel=" + c.panel);
  if (!board.ok()) return false;
  RGBMatrix::Options o;
  o.rows = 16;
  o.chain_length = 2;  // 64 LEDs: four chips per colour line.
  o.pwm_bits = 1;
  o.panel_type = c.panel_type;
  // What the emulator says goes to a file (the death test reads stderr).
  FILE *said_file = tmpfile();
  const int test_stderr = dup(2);
  if (!said_file || dup2(fileno(said_file), 2) < 0) return false;
  RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
  if (!matrix) return false;
  matrix->Fill(255, 255, 255);
  if (!WaitRefreshes(12)) return false;
  dup2(test_stderr, 2);
  std::string said(4096, '\0');
  said.resize(pread(fileno(said_file), &said[0], said.size(), 0));
  const std::string hint = std::string("Emulated panel: its ") +
                           (c.panel == std::string("fm6127") ? "FM6127" : "FM6126A") +
                           " driver chips are not initialised after 8 refreshes";
  bool ok = true;
  const size_t at = said.find(hint);
  if ((at != std::string::npos) != c.hint ||
      (at != std::string::npos && said.find(hint, at + 1) != std::string::npos)) {
    fprintf(stderr, "said: %s\n", said.c_str());
    ok = false;
  }
  for (int line = 0; line < 6; ++line) {
    for (int chip = 0; chip < 4; ++chip) {
      for (int r = 0; r < 3; ++r) {
        uint16_t value = 0;
        const bool written =
            internal::emulator::ChipRegister(line, chip, 10 + r, &value);
        if (written != (c.registers[r] >= 0) ||
            (written && value != c.registers[r])) {
          fprintf(stderr, "line %d chip %d register %d: %s %04x\n", line, chip,
                  10 + r, written ? "holds" : "not written", value);
          ok = false;
        }
      }
    }
  }
  const internal::emulator::PanelLight light = internal::emulator::Light(1);
  uint64_t total = 0;
  for (uint64_t v : light.light) total += v;
  const bool lit = total > 0;
  // Lit panels light every LED fully.
  if (lit) {
    for (uint64_t v : light.light) {
      if (v != static_cast<uint64_t>(light.full)) ok = false;
    }
  }
  if (lit != c.lit) {
    fprintf(stderr, "panel %s\n", lit ? "lit" : "dark");
    ok = false;
  }
  delete matrix;
  return ok;
}

// The board column: each case on a Pi 3 and on a Pi 5.
const char *const kBoards[] = {"pi3", "pi5"};

class PanelChipTest
    : public ::testing::TestWithParam<std::tuple<ChipCase, const char *>> {};

TEST_P(PanelChipTest, RegistersAndLight) {
  InChild([]() {
    return CheckChips(std::get<0>(GetParam()), std::get<1>(GetParam()));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Chips, PanelChipTest,
    ::testing::Combine(::testing::Values(
        // "0111111111111111" latched with 11 clocks, "0000000001000000" with 12.
        ChipCase{"FM6126A", "fm6126a", "FM6126A", {-1, 0x7FFF, 0x0040}, true, false},
        ChipCase{"FM6126AUninitialised", "fm6126a", nullptr, {-1, -1, -1}, false,
                 true},
        // "0101111100000000" with 10, "1111111111001110" with 11,
        // "1110000001100010" with 12.
        ChipCase{"FM6127", "fm6127", "FM6127", {0x5F00, 0xFFCE, 0xE062}, true, false},
        ChipCase{"FM6127Uninitialised", "fm6127", nullptr, {-1, -1, -1}, false, true},
        // The FM6126A sequence leaves an FM6127 without its third register.
        ChipCase{"FM6127GivenFM6126A", "fm6127", "FM6126A", {-1, 0x7FFF, 0x0040},
                 false, true},
        ChipCase{"PlainIgnoresThem", "plain", "FM6126A", {-1, -1, -1}, true, false},
        ChipCase{"PlainNeedsNone", "plain", nullptr, {-1, -1, -1}, true, false}),
        ::testing::ValuesIn(kBoards)),
    [](const ::testing::TestParamInfo<PanelChipTest::ParamType> &info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::get<1>(info.param);
    });

}  // namespace
}  // namespace rgb_matrix
