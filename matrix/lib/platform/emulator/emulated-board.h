// The emulated board for tests and tools: start a board with chosen
// settings, drive its input pins, read what the virtual panel shows.
//
// One board per process. Start it before anything else touches the library
// (board detection and register mapping start it from RGB_MATRIX_EMULATOR
// otherwise). Virtual time: every register access, loads included, takes
// kAccessNanos (50 ns) - on a Pi 5 a store takes kRp1IssueNanos to issue
// and lands at the RP1's rate, a read waits for the stores in flight
// (EmulatedRp1); sleeps and busy-waits advance it by what they ask for;
// real time passes only in the pacing between refreshes (refresh=HZ).
#ifndef RGBMATRIX_EMULATOR_EMULATED_BOARD_H
#define RGBMATRIX_EMULATOR_EMULATED_BOARD_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "emulator/emulated-peripherals.h"
#include "emulator/virtual-panel.h"
#include "gpio-bits.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

constexpr uint64_t kAccessNanos = EmulatedPeripherals::kAccessNanos;

// Starts the process's board with settings in RGB_MATRIX_EMULATOR's syntax
// ("board=pi1,root=/tmp/x"), in place of the variable. False (after a
// message) for invalid settings or when a board already runs.
bool StartBoard(const std::string &settings);

// The system root in use by the board ("" if none runs).
std::string BoardRoot();

// Levels of the pins configured as inputs; the refresh thread samples them.
void SetInputLevels(gpio_bits_t levels);
// Current levels of all 32 pins.
gpio_bits_t PinLevels();
uint64_t VirtualNanos();

// Refreshes the virtual panel has finished (0 without a panel).
uint64_t CompletedRefreshes();
// Waits until more than `after` refreshes have finished; false on time-out.
bool WaitForRefreshes(uint64_t after, int timeout_ms);
// The light of the last `refreshes` (1..4) finished refreshes.
PanelLight Light(int refreshes);
// The picture of the last refresh, 8-bit sRGB, width x height x 3; false
// without a panel.
bool Picture(int *width, int *height, std::vector<uint8_t> *rgb);
// The matrix's destructor outputs its last, dark frame without a refresh
// boundary: this takes it as finished (also done at exit).
void CompleteLastRefresh();

// See VirtualPanel::ChipRegister.
bool ChipRegister(int line, int chip, int latch_clocks, uint16_t *value);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_BOARD_H
