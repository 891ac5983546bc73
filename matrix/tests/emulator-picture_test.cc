// A picture drawn with SetPixel comes back from the virtual panel: the light
// each LED integrates is the 11-bit value the frame holds for it, for every
// row address scheme, scan mode, chain count, PWM depth, dithering and both
// pulse generators, on a Pi 1-4 board and on the Pi 5 (whose pulses are
// always timed by the CPU).
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "testing/emulated-matrix.h"
#include "testing/output-fixtures.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::TestBoard;

using testing_support::CieValue;
using testing_support::InChild;
using testing_support::ReadFile;
using testing_support::StartEmulatedMatrix;
using testing_support::TempDir;
using testing_support::WaitRefreshes;

struct PictureCase {
  const char *name;
  int row_address_type;
  int rows;
  int scan_mode;
  int parallel;
  int pwm_bits;
  int dither_bits;
  bool hardware_pulses;
  int slowdown;
};

void PrintTo(const PictureCase &c, std::ostream *os) { *os << c.name; }

// The board column of the tables: the case on a Pi 3 and on a Pi 5.
const char *const kBoards[] = {"pi3", "pi5"};

uint8_t Channel(int x, int y, int channel) {
  switch (channel) {
    case 0: return (x * 37 + y * 11) & 255;
    case 1: return (x * 5 + y * 53 + 100) & 255;
    default: return (x * x + y * 29 + 7) & 255;
  }
}

// The fraction of a fully lit channel's light that `value` gets over one
// dithering cycle: plane p lit for its on-time in the refreshes that show it.
// The timer-based generator's pulses also last the register accesses of its
// own line change (`extra_nanos`).
struct Expectation {
  double fraction;
  double resolution;  // Half the lowest shown plane's share.
};
Expectation Expected(int value, const PictureCase &c, int lsb_nanos,
                     double extra_nanos) {
  static const int kStartBits[3][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 2}};
  double lit = 0, full = 0, lowest = 0;
  for (int p = 11 - c.pwm_bits; p < 11; ++p) {
    int shown = 0;
    for (int r = 0; r < 4; ++r) shown += kStartBits[c.dither_bits][r] <= p;
    const double on_time =
        lsb_nanos * double(1 << std::max(0, p - c.dither_bits)) + extra_nanos;
    const double weight = shown * on_time;
    if (lowest == 0) lowest = weight;
    full += weight;
    if (value & (1 << p)) lit += weight;
  }
  return {lit / full, 0.5 * lowest / full};
}

// The timed pulses last their register accesses too: on a Pi 1-4 each
// store of the pulse's end; on a Pi 5 the issue of each store of its start
// (stores land at the RP1's rate, later than issued; the read before the
// pulse has let every earlier store land, so both ends land one store time
// after issue). The table's slowdowns keep a pulse longer than the landing
// of its start's repeated stores.
double ExtraNanos(const PictureCase &c, const std::string &board) {
  if (board == "pi5")
    return (c.slowdown + 1) *
           double(internal::emulator::EmulatedPeripherals::kRp1IssueNanos);
  return c.hardware_pulses ? 0 : (c.slowdown + 1) * internal::emulator::kAccessNanos;
}

bool PictureComesBack(const PictureCase &c, const std::string &board_name) {
  TestBoard board("board=" + board_name);
  if (!board.ok()) return false;
  RGBMatrix::Options o;
  o.hardware_mapping = "regular";
  o.rows = c.rows;
  o.cols = 32;
  o.parallel = c.parallel;
  o.pwm_bits = c.pwm_bits;
  o.pwm_dither_bits = c.dither_bits;
  o.scan_mode = c.scan_mode;
  o.row_address_type = c.row_address_type;
  o.disable_hardware_pulsing = !c.hardware_pulses;
  // Short enough that the timer-based generator only busy-waits, which the
  // board advances exactly; sleeps are corrected on the 1 MHz counter.
  o.pwm_lsb_nanoseconds = c.hardware_pulses ? 130 : 50;
  const double extra_nanos = ExtraNanos(c, board_name);
  RuntimeOptions rt;
  rt.gpio_slowdown = c.slowdown;
  RGBMatrix *matrix = StartEmulatedMatrix(o, rt);
  if (!matrix) return false;
  for (int y = 0; y < matrix->height(); ++y) {
    for (int x = 0; x < matrix->width(); ++x) {
      matrix->SetPixel(x, y, Channel(x, y, 0), Channel(x, y, 1),
                       Channel(x, y, 2));
    }
  }
  // Four refreshes hold one whole dithering cycle.
  if (!WaitRefreshes(6)) return false;
  const internal::emulator::PanelLight light = internal::emulator::Light(4);
  if (light.width != 32 || light.height != c.rows * c.parallel ||
      light.full <= 0) {
    fprintf(stderr, "panel %dx%d, full light %f\n", light.width, light.height,
            light.full);
    return false;
  }
  int bad = 0;
  for (int y = 0; y < light.height; ++y) {
    for (int x = 0; x < light.width; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        const int value = CieValue(Channel(x, y, ch), 100);
        const Expectation e =
            Expected(value, c, o.pwm_lsb_nanoseconds, extra_nanos);
        const double measured =
            light.light[(y * light.width + x) * 3 + ch] / light.full;
        if (fabs(measured - e.fraction) > e.resolution && bad++ < 5) {
          fprintf(stderr, "(%d,%d) channel %d: value %d, light %.5f of full, "
                  "expected %.5f\n", x, y, ch, value, measured, e.fraction);
        }
      }
    }
  }
  delete matrix;
  return bad == 0;
}

class PictureTest
    : public ::testing::TestWithParam<std::tuple<PictureCase, const char *>> {};

TEST_P(PictureTest, LightEqualsFrameValues) {
  InChild([]() {
    return PictureComesBack(std::get<0>(GetParam()), std::get<1>(GetParam()));
  });
}

// Every value of every dimension appears; combinations chosen to mix them.
INSTANTIATE_TEST_SUITE_P(
    Configurations, PictureTest,
    ::testing::Combine(::testing::Values(
        PictureCase{"Direct", 0, 32, 0, 1, 11, 0, true, 1},
        PictureCase{"DirectInterlacedTimer", 0, 64, 1, 2, 11, 1, false, 0},
        PictureCase{"DirectThreeChainsDither2", 0, 16, 0, 3, 1, 2, true, 2},
        PictureCase{"ShiftAB", 1, 16, 0, 1, 1, 0, true, 1},
        PictureCase{"ShiftABInterlacedTimer", 1, 16, 1, 3, 11, 2, false, 1},
        PictureCase{"DirectLines", 2, 8, 0, 1, 11, 0, true, 0},
        PictureCase{"DirectLinesTimer", 2, 8, 1, 2, 1, 1, false, 1},
        PictureCase{"ShiftABC", 3, 64, 0, 1, 1, 0, true, 4},
        PictureCase{"ShiftABCInterlaced", 3, 32, 1, 3, 11, 2, true, 1},
        PictureCase{"ShiftABCTimer", 3, 16, 0, 1, 11, 0, false, 1},
        PictureCase{"SM5266", 4, 32, 0, 1, 11, 1, true, 1},
        PictureCase{"SM5266InterlacedTimer", 4, 64, 1, 2, 11, 0, false, 0}),
        ::testing::ValuesIn(kBoards)),
    [](const ::testing::TestParamInfo<PictureTest::ParamType> &info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::get<1>(info.param);
    });

// Mappers and driver chips on every board: the panel shows the same
// picture as on the Pi 3 (one PWM bit, so that each channel is on or off
// and the boards' different pulse timings can't round differently).
struct SameCase {
  const char *name;
  const char *panel;  // The virtual panel's chip.
  const char *panel_type;
  const char *pixel_mapper;
  int multiplexing;
  int rows, chain, parallel;
};

void PrintTo(const SameCase &c, std::ostream *os) { *os << c.name; }

// Writes the picture of the pattern on `board` to `path`.
bool WritePicture(const SameCase &c, const std::string &board_name,
                  const std::string &path) {
  TestBoard board("board=" + board_name + ",panel=" + c.panel);
  if (!board.ok()) return false;
  RGBMatrix::Options o;
  o.rows = c.rows;
  o.chain_length = c.chain;
  o.parallel = c.parallel;
  o.pwm_bits = 1;
  o.panel_type = c.panel_type;
  o.pixel_mapper_config = c.pixel_mapper;
  o.multiplexing = c.multiplexing;
  RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
  if (!matrix) return false;
  for (int y = 0; y < matrix->height(); ++y) {
    for (int x = 0; x < matrix->width(); ++x) {
      matrix->SetPixel(x, y, Channel(x, y, 0) & 128 ? 255 : 0,
                       Channel(x, y, 1) & 64 ? 255 : 0,
                       Channel(x, y, 2) & 32 ? 255 : 0);
    }
  }
  int width, height;
  std::vector<uint8_t> rgb;
  if (!WaitRefreshes(12) ||
      !internal::emulator::Picture(&width, &height, &rgb))
    return false;
  delete matrix;
  std::ofstream out(path, std::ios::binary);
  out << width << "x" << height << "\n";
  out.write(reinterpret_cast<const char *>(rgb.data()), rgb.size());
  return static_cast<bool>(out);
}

class SameAsThePi3Test : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAsThePi3Test, PanelPicture) {
  TempDir dir;
  std::string pictures[2];
  for (int b = 0; b < 2; ++b) {
    const std::string path = dir.path() + "/" + kBoards[b];
    InChild([&]() { return WritePicture(GetParam(), kBoards[b], path); });
    pictures[b] = ReadFile(path);
  }
  ASSERT_GT(pictures[0].size(), 8u);
  // The pattern lights some of the panel, not all of it.
  const std::string header = pictures[0].substr(0, pictures[0].find('\n') + 1);
  const std::string pixels = pictures[0].substr(header.size());
  EXPECT_NE(pixels.find('\xff'), std::string::npos);
  EXPECT_NE(pixels.find('\0'), std::string::npos);
  EXPECT_TRUE(pictures[1] == pictures[0]) << "pi5 differs from pi3";
}

INSTANTIATE_TEST_SUITE_P(
    MappersAndChips, SameAsThePi3Test,
    ::testing::Values(
        SameCase{"FM6126A", "fm6126a", "FM6126A", "", 0, 32, 2, 1},
        SameCase{"FM6127", "fm6127", "FM6127", "", 0, 16, 1, 2},
        SameCase{"Rotate90", "plain", "", "Rotate:90", 0, 16, 2, 1},
        SameCase{"UMapperThreeChains", "plain", "", "U-mapper;Mirror:H", 0, 16,
                 2, 3},
        SameCase{"StripeMultiplex", "plain", "", "", 1, 16, 1, 1},
        SameCase{"ZStripeRotated", "plain", "", "Rotate:180", 4, 16, 2, 1}),
    [](const ::testing::TestParamInfo<SameCase> &info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rgb_matrix
