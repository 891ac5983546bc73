// The emulated board's interface for tests and tools: what its pins and
// its virtual panel show, on the board that runs.
#include "emulator/emulated-board.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
EmulatedPeripherals *Board() { return RunningBoard(); }
}  // namespace

void SetInputLevels(gpio_bits_t levels) {
  if (EmulatedPeripherals *b = Board()) b->SetInputLevels(levels);
}

gpio_bits_t PinLevels() { return Board() ? Board()->PinLevels() : 0; }

uint64_t VirtualNanos() { return Board() ? Board()->Now() : 0; }

namespace {
VirtualPanel *Panel() { return Board() ? Board()->panel() : nullptr; }
}  // namespace

uint64_t CompletedRefreshes() {
  return Panel() ? Panel()->CompletedRefreshes() : 0;
}

bool WaitForRefreshes(uint64_t after, int timeout_ms) {
  return Panel() && Panel()->WaitForRefreshes(after, timeout_ms);
}

PanelLight Light(int refreshes) {
  return Panel() ? Panel()->Light(refreshes) : PanelLight();
}

bool Picture(int *width, int *height, std::vector<uint8_t> *rgb) {
  VirtualPanel *panel = Panel();
  if (!panel) return false;
  *width = panel->width();
  *height = panel->height();
  *rgb = panel->Picture();
  return true;
}

void CompleteLastRefresh() {
  if (EmulatedPeripherals *b = Board()) b->CompleteLastRefresh();
}

bool ChipRegister(int line, int chip, int latch_clocks, uint16_t *value) {
  return Board() && Board()->ChipRegister(line, chip, latch_clocks, value);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
