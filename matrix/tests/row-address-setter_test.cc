// The five row address schemes, replayed as pin levels on plain-memory
// registers.
#include "row-address-setter.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/plain-registers.h"

namespace rgb_matrix {
namespace internal {
namespace {

using testing_support::Access;
using testing_support::AccessRecorder;
using testing_support::PinLevels;
using testing_support::PlainRegisters;
using testing_support::TestRoot;

constexpr gpio_bits_t A = 1u << 22, B = 1u << 23, C = 1u << 24,
                      D = 1u << 25, E = 1u << 15;

HardwareMapping Lines() {
  HardwareMapping h = {};
  h.name = "lines";
  h.a = A;
  h.b = B;
  h.c = C;
  h.d = D;
  h.e = E;
  return h;
}

class RowSetterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gpio_.Init(0)); }

  // Runs SetRowAddress and returns its accesses, applied to levels_.
  std::vector<Access> Select(RowAddressSetter *setter, int row) {
    AccessRecorder rec;
    setter->SetRowAddress(&gpio_, row);
    const std::vector<Access> accesses = rec.accesses();
    for (const Access &a : accesses) levels_.Apply(a);
    return accesses;
  }

  TestRoot root_;
  PlainRegisters regs_;
  GPIO gpio_;
  PinLevels levels_{&regs_};
};

// Replays accesses and samples `data` at each rising edge of `clock`.
std::vector<int> SampleAtRisingEdges(PlainRegisters *regs,
                                     const std::vector<Access> &accesses,
                                     uint32_t start_levels, gpio_bits_t clock,
                                     gpio_bits_t data) {
  PinLevels levels(regs);
  if (start_levels) levels.Apply({regs->gpset(), start_levels, true});
  std::vector<int> samples;
  for (const Access &a : accesses) {
    const bool clock_was_high = levels.high(clock);
    levels.Apply(a);
    if (!clock_was_high && levels.high(clock)) {
      samples.push_back(levels.high(data) ? 1 : 0);
    }
  }
  return samples;
}

TEST_F(RowSetterTest, DirectDrivesOnlyTheLinesTheRowCountNeeds) {
  const struct {
    int double_rows;
    gpio_bits_t mask;
  } cases[] = {{2, A}, {4, A | B}, {8, A | B | C}, {16, A | B | C | D},
               {32, A | B | C | D | E}};
  for (const auto &c : cases) {
    DirectRowAddressSetter setter(c.double_rows, Lines());
    EXPECT_EQ(setter.need_bits(), c.mask);
    for (int row = 0; row < c.double_rows; ++row) {
      Select(&setter, row);
      const gpio_bits_t expected = ((row & 1) ? A : 0) | ((row & 2) ? B : 0) |
                                   ((row & 4) ? C : 0) | ((row & 8) ? D : 0) |
                                   ((row & 16) ? E : 0);
      EXPECT_EQ(levels_.levels() & c.mask, expected)
          << c.double_rows << " double rows, row " << row;
      EXPECT_EQ(levels_.levels() & ~c.mask, 0u);  // No other line touched.
    }
  }
}

TEST_F(RowSetterTest, DirectRowFiveOfEightDoubleRows) {
  DirectRowAddressSetter setter(8, Lines());
  levels_.Apply({regs_.gpset(), B | D, true});
  const auto accesses = Select(&setter, 5);
  EXPECT_TRUE(levels_.high(A | C));
  EXPECT_TRUE(levels_.low(B));
  EXPECT_TRUE(levels_.high(D));  // Not part of an 8-double-row address.
  EXPECT_EQ(accesses.size(), 2u);  // One clear, one set.
}

// Types 0, 1, 2 and 4 skip a repeated row; type 3 always clocks it out.
TEST_F(RowSetterTest, RepeatedRowIsSkippedExceptByTheAbcShiftRegister) {
  const struct {
    int type;
    bool repeats;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}};
  for (const auto &c : cases) {
    std::unique_ptr<RowAddressSetter> setter(
        CreateRowAddressSetter(c.type, 32, Lines()));
    const size_t first = Select(setter.get(), 7).size();
    const size_t second = Select(setter.get(), 7).size();
    EXPECT_GT(first, 0u) << "type " << c.type;
    EXPECT_EQ(second, c.repeats ? first : 0u) << "type " << c.type;
  }
}

TEST_F(RowSetterTest, AbShiftRegisterShiftsOneLowBit) {
  ShiftRegisterRowAddressSetter setter(32, Lines());
  EXPECT_EQ(setter.need_bits(), A | B);
  for (int row : {0, 1, 17, 31}) {
    const uint32_t before = levels_.levels();
    const auto samples = SampleAtRisingEdges(&regs_, Select(&setter, row),
                                             before, A, B);
    ASSERT_EQ(samples.size(), 33u) << row;  // 32 rows and one more clock.
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(samples[k], k == 31 - row ? 0 : 1) << row << " clock " << k;
    }
    EXPECT_TRUE(levels_.high(A));  // Ends with the clock high.
  }
}

TEST_F(RowSetterTest, DirectLinesSelectOneOfFourActiveLow) {
  DirectABCDLineRowAddressSetter setter(32, Lines());
  EXPECT_EQ(setter.need_bits(), A | B | C | D);
  const gpio_bits_t line[4] = {A, B, C, D};
  for (int row : {0, 1, 2, 3, 5, 4, 30}) {
    Select(&setter, row);
    EXPECT_EQ(levels_.levels() & (A | B | C | D),
              (A | B | C | D) & ~line[row % 4])
        << row;
  }
}

TEST_F(RowSetterTest, AbcShiftRegisterLeavesTheHighBitAtTheRow) {
  for (int double_rows : {4, 16, 32}) {
    ABCShiftRegisterRowAddressSetter setter(double_rows, Lines());
    EXPECT_EQ(setter.need_bits(), A | C);
    for (int row = 0; row < double_rows; ++row) {
      const uint32_t before = levels_.levels();
      const auto accesses = Select(&setter, row);
      const auto samples = SampleAtRisingEdges(&regs_, accesses, before, A, C);
      ASSERT_EQ(samples.size(), static_cast<size_t>(double_rows));
      // Three stores per position, then the closing set and clear of the
      // clock: the refresh's store count is built on these.
      EXPECT_EQ(accesses.size(), static_cast<size_t>(3 * double_rows + 2));
      // The register as the panel holds it: each edge pushes one bit in.
      std::vector<int> reg(double_rows, -1);
      for (int s : samples) {
        reg.insert(reg.begin(), s);
        reg.pop_back();
      }
      for (int pos = 0; pos < double_rows; ++pos) {
        EXPECT_EQ(reg[pos], pos == row ? 1 : 0)
            << double_rows << " double rows, row " << row << " pos " << pos;
      }
      EXPECT_TRUE(levels_.low(A));  // Clock ends low.
      EXPECT_TRUE(levels_.low(B));  // B is never driven.
    }
  }
}

TEST_F(RowSetterTest, SM5266SendsTheRowToTheDriverThenDAndE) {
  SM5266RowAddressSetter setter(32, Lines());
  EXPECT_EQ(setter.need_bits(), A | B | C | D | E);
  const struct {
    int row;
    gpio_bits_t direct;
  } cases[] = {{9, D}, {0, 0}, {27, D | E}, {16, E}, {7, 0}};
  for (const auto &c : cases) {
    const uint32_t before = levels_.levels();
    const auto accesses = Select(&setter, c.row);
    // Data at each of the eight driver clocks: high at r = row mod 8, sent
    // from r = 7 down to 0.
    const auto samples = SampleAtRisingEdges(&regs_, accesses, before, A, B);
    ASSERT_EQ(samples.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(samples[i], 7 - i == c.row % 8 ? 1 : 0) << c.row << " " << i;
    }
    // Each clock is high for two stores.
    int clock_sets = 0;
    for (const Access &a : accesses) {
      clock_sets += a.reg == regs_.gpset() && a.value == A;
    }
    EXPECT_EQ(clock_sets, 16);
    // Blank up, four stores per driver clock, blank down, then D and E:
    // one clear, and one set where the row has either (an empty set of
    // bits is not written).
    EXPECT_EQ(accesses.size(), 1u + 8 * 4 + 1 + 1 + (c.direct ? 1 : 0))
        << c.row;
    // Blank is raised before the first clock.
    EXPECT_EQ(accesses.front().reg, regs_.gpset());
    EXPECT_EQ(accesses.front().value, C);
    EXPECT_TRUE(levels_.low(A | B | C));
    EXPECT_EQ(levels_.levels() & (D | E), c.direct) << c.row;
  }
}

TEST_F(RowSetterTest, SM5266WithFewRowsDrivesNeitherDNorE) {
  SM5266RowAddressSetter setter(8, Lines());
  EXPECT_EQ(setter.need_bits(), A | B | C);
}

TEST(RowSetterDeathTest, UnknownTypeAndTooManyRowsAreFatal) {
  EXPECT_DEATH(CreateRowAddressSetter(5, 16, Lines()), "`0'");
  EXPECT_DEATH(DirectRowAddressSetter(33, Lines()), "double_rows <= 32");
  EXPECT_DEATH(SM5266RowAddressSetter(33, Lines()), "double_rows <= 32");
}

}  // namespace
}  // namespace internal
}  // namespace rgb_matrix
