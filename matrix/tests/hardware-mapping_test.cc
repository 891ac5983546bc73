// The table of adapter wirings: the station's own row, and in every row no
// GPIO pin that carries two signals.
#include "hardware-mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace rgb_matrix {
namespace {

// Both tests read the matrix_hardware_mappings array directly: one checks chosen rows by their
// index, the other walks the rows up to the null name. They compare gpio_bits_t masks, in which
// bit n stands for GPIO n, so a signal may own one pin, several pins or none.
constexpr gpio_bits_t Bit(int n) { return 1u << n; }

TEST(HardwareMapping, StationPinout) {
  // The index is part of the test: a row inserted ahead of this one breaks it even if no pin
  // changes.
  const HardwareMapping &h = matrix_hardware_mappings[1];
  EXPECT_STREQ(h.name, "brizel_pinout");
  EXPECT_EQ(h.output_enable, Bit(18));
  EXPECT_EQ(h.clock, Bit(17));
  EXPECT_EQ(h.strobe, Bit(26));
  // Compared as a union, so this fixes which five pins carry the address lines, not which line has
  // which pin.
  EXPECT_EQ(h.a | h.b | h.c | h.d | h.e,
            Bit(22) | Bit(23) | Bit(24) | Bit(25) | Bit(20));
  EXPECT_EQ(h.p0_r2, Bit(21));
  EXPECT_EQ(h.p0_g2, Bit(19));
  EXPECT_EQ(h.p1_r1 | h.p1_g1 | h.p1_b1, 0u);
  // Pins that move between board revisions are driven together.
  EXPECT_EQ(matrix_hardware_mappings[4].p0_g1, Bit(27) | Bit(21));
  EXPECT_EQ(matrix_hardware_mappings[6].output_enable, Bit(0) | Bit(2));
  // The null name ends the walk in the next test; a row added to the table moves it and must raise
  // this index.
  EXPECT_EQ(matrix_hardware_mappings[7].name, nullptr);
}

// A pin named for two signals of one wiring would drive both at once.
TEST(HardwareMapping, NoPinCarriesTwoSignals) {
  static gpio_bits_t HardwareMapping::*const kSignals[] = {
      &HardwareMapping::output_enable, &HardwareMapping::clock,
      &HardwareMapping::strobe, &HardwareMapping::a, &HardwareMapping::b,
      &HardwareMapping::c, &HardwareMapping::d, &HardwareMapping::e,
      &HardwareMapping::p0_r1, &HardwareMapping::p0_g1,
      &HardwareMapping::p0_b1, &HardwareMapping::p0_r2,
      &HardwareMapping::p0_g2, &HardwareMapping::p0_b2,
      &HardwareMapping::p1_r1, &HardwareMapping::p1_g1,
      &HardwareMapping::p1_b1, &HardwareMapping::p1_r2,
      &HardwareMapping::p1_g2, &HardwareMapping::p1_b2,
      &HardwareMapping::p2_r1, &HardwareMapping::p2_g1,
      &HardwareMapping::p2_b1, &HardwareMapping::p2_r2,
      &HardwareMapping::p2_g2, &HardwareMapping::p2_b2,
      &HardwareMapping::p3_r1, &HardwareMapping::p3_g1,
      &HardwareMapping::p3_b1, &HardwareMapping::p3_r2,
      &HardwareMapping::p3_g2, &HardwareMapping::p3_b2,
      &HardwareMapping::p4_r1, &HardwareMapping::p4_g1,
      &HardwareMapping::p4_b1, &HardwareMapping::p4_r2,
      &HardwareMapping::p4_g2, &HardwareMapping::p4_b2,
      &HardwareMapping::p5_r1, &HardwareMapping::p5_g1,
      &HardwareMapping::p5_b1, &HardwareMapping::p5_r2,
      &HardwareMapping::p5_g2, &HardwareMapping::p5_b2};
  for (const HardwareMapping *h = matrix_hardware_mappings; h->name; ++h) {
    // The output loop's clears always hold the clock, so never store nothing.
    EXPECT_NE(h->clock, 0u) << h->name;
    gpio_bits_t seen = 0;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
      const gpio_bits_t pins = h->*kSignals[i];
      EXPECT_EQ(seen & pins, 0u) << h->name << ", signal " << i;
      seen |= pins;
    }
  }
}

}  // namespace
}  // namespace rgb_matrix
