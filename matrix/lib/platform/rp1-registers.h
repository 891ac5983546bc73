// The RP1's GPIO window as /dev/gpiomem0 maps it on a Raspberry Pi 5: the
// register offsets and bits of header bank 0 (GPIO 0 to 27), in 32-bit
// words from the start of the window.
#ifndef RGBMATRIX_RP1_REGISTERS_H
#define RGBMATRIX_RP1_REGISTERS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

namespace rgb_matrix {
namespace internal {

// The RP1 family's one register block (platform.h, MapBlock): the window.
constexpr off_t kRp1GpioWindowOffset = 0;
constexpr size_t kRp1GpioWindowBytes = 0x30000;

namespace rp1 {

constexpr int kHeaderPins = 28;

// Blocks, in words.
constexpr int kIoBank0 = 0x00000 / 4;    // Per pin: STATUS, CTRL.
constexpr int kSysRio0 = 0x10000 / 4;    // OUT, OE, synchronised input.
constexpr int kPadsBank0 = 0x20000 / 4;  // Voltage select, then one per pin.

// Every register has three aliases acting on the bits written as ones.
constexpr int kXorAlias = 0x1000 / 4;
constexpr int kSetAlias = 0x2000 / 4;
constexpr int kClrAlias = 0x3000 / 4;
constexpr int kAliasSpan = 0x4000 / 4;  // A block and its aliases.

constexpr int Ctrl(int pin) { return kIoBank0 + 2 * pin + 1; }
constexpr int Pad(int pin) { return kPadsBank0 + 1 + pin; }
constexpr int kRioOut = kSysRio0 + 0;
constexpr int kRioOe = kSysRio0 + 1;
constexpr int kRioIn = kSysRio0 + 2;

// CTRL.
constexpr uint32_t kFuncselMask = 0x1f;
constexpr uint32_t kFuncselSysRio = 5;
constexpr uint32_t kFuncselNone = 0x1f;
constexpr uint32_t kOutOverMask = 3u << 12;
constexpr uint32_t kOeOverMask = 3u << 14;

// Pads.
constexpr uint32_t kPadOutputDisable = 1u << 7;
constexpr uint32_t kPadInputEnable = 1u << 6;
constexpr uint32_t kPadPullUp = 1u << 3;
constexpr uint32_t kPadPullDown = 1u << 2;

}  // namespace rp1
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_RP1_REGISTERS_H
