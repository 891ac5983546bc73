// The value-change dump of the pins: its header, and one line per pin that
// changed, under a time stamp only when time moved on; and the trace of a
// matrix on the emulated board.
#include "emulator/vcd-trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "testing/emulated-matrix.h"
#include "testing/output-fixtures.h"
#include "testing/test-board.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {
namespace {

class VcdTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.File("trace.vcd");
  }
  std::string Text() {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What follows the header's "$dumpvars ... $end" block.
  std::string Changes() {
    const std::string text = Text();
    const size_t dump = text.find("$dumpvars\n");
    const size_t end = text.find("$end\n", dump);
    return end == std::string::npos ? "<no header>" : text.substr(end + 5);
  }

  const testing_support::TempDir dir_;
  std::string path_;
};

TEST_F(VcdTraceTest, HeaderNamesThe32PinsAllLowAtTimeZero) {
  VcdTrace trace;
  std::string error;
  ASSERT_TRUE(trace.Open(path_, &error)) << error;
  EXPECT_TRUE(trace.is_open());
  trace.Close();
  const std::string text = Text();
  EXPECT_NE(text.find("$timescale 1 ns $end\n"), std::string::npos);
  // Wire n is '!' + n: gpio0 is '!', gpio31 is '@'.
  EXPECT_NE(text.find("$var wire 1 ! gpio0 $end\n"), std::string::npos);
  EXPECT_NE(text.find("$var wire 1 0 gpio15 $end\n"), std::string::npos);
  EXPECT_NE(text.find("$var wire 1 @ gpio31 $end\n"), std::string::npos);
  const size_t dump = text.find("#0\n$dumpvars\n");
  ASSERT_NE(dump, std::string::npos);
  std::string zeros;
  for (int pin = 0; pin < 32; ++pin) zeros += std::string("0") + char('!' + pin) + "\n";
  EXPECT_EQ(text.substr(dump), "#0\n$dumpvars\n" + zeros + "$end\n");
}

TEST_F(VcdTraceTest, OneLinePerChangedPinAndATimeOnlyWhenItMoves) {
  VcdTrace trace;
  std::string error;
  ASSERT_TRUE(trace.Open(path_, &error)) << error;
  trace.Changed(100, 0, (1u << 0) | (1u << 17));  // Two pins rise.
  trace.Changed(100, (1u << 0) | (1u << 17), 1u << 17);  // Same time.
  trace.Changed(250, 1u << 17, (1u << 17) | (1u << 31));
  trace.Close();
  EXPECT_EQ(Changes(),
            "#100\n1!\n12\n"
            "0!\n"
            "#250\n1@\n");
}

TEST_F(VcdTraceTest, NothingIsWrittenWhenNotOpenOrClosed) {
  VcdTrace trace;
  EXPECT_FALSE(trace.is_open());
  trace.Changed(10, 0, 1);  // Harmless.
  std::string error;
  EXPECT_FALSE(trace.Open(dir_.path() + "/missing/trace.vcd", &error));
  EXPECT_NE(error.find("vcd=" + dir_.path() + "/missing/trace.vcd"), std::string::npos)
      << error;
  EXPECT_FALSE(trace.is_open());
}

}  // namespace
}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using testing_support::ReadFile;
using testing_support::SmallOptions;
using testing_support::StartEmulatedMatrix;
using testing_support::TempDir;
using testing_support::WaitRefreshes;

// The board column: the trace's output-enable pulses on each board.
struct TraceCase {
  const char *board;
  // The length of the pulse of plane p (of 11) on the trace.
  uint64_t (*pulse_nanos)(int p);
};

void PrintTo(const TraceCase &c, std::ostream *os) { *os << c.board; }

class VcdTraceBoardTest : public ::testing::TestWithParam<TraceCase> {};

// The trace: header with 32 wires at 0, then changes in time order; the
// output-enable pulses last what the board makes of them.
TEST_P(VcdTraceBoardTest, VcdTraceHoldsSetUpAndTheFirstRefreshes) {
  TempDir dir;
  const std::string vcd = dir.path() + "/panel.vcd";
  OnOwnBoard(std::string("board=") + GetParam().board + ",vcdframes=1,vcd=" + vcd,
             [&](TestBoard &) {
    RGBMatrix::Options o = SmallOptions();
    o.pwm_bits = 11;
    RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    CHILD_EXPECT(WaitRefreshes(3));
    delete matrix;
    return true;
  });
  const std::string text = ReadFile(vcd);
  ASSERT_NE(text.find("$timescale 1 ns $end"), std::string::npos);
  std::map<char, int> wire;  // Identifier -> GPIO number.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && line != "$enddefinitions $end") {
    char id;
    int pin;
    if (sscanf(line.c_str(), "$var wire 1 %c gpio%d $end", &id, &pin) == 2)
      wire[id] = pin;
  }
  ASSERT_EQ(wire.size(), 32u);
  ASSERT_TRUE(std::getline(in, line) && line == "#0");
  ASSERT_TRUE(std::getline(in, line) && line == "$dumpvars");
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line[0], '0');
  }
  ASSERT_TRUE(std::getline(in, line) && line == "$end");
  uint64_t now = 0, oe_low_since = 0;
  int strobes = 0, pulses = 0;
  std::set<uint64_t> pulse_lengths;
  std::map<int, int> level;
  while (std::getline(in, line)) {
    if (line[0] == '#') {
      const uint64_t t = std::stoull(line.substr(1));
      ASSERT_GT(t, now);
      now = t;
      continue;
    }
    ASSERT_EQ(line.size(), 2u) << line;
    ASSERT_TRUE(wire.count(line[1]));
    const int pin = wire[line[1]];
    const int value = line[0] - '0';
    ASSERT_NE(level[pin], value) << "no change on gpio" << pin;
    level[pin] = value;
    if (pin == 4 && value) ++strobes;
    if (pin == 18 && !value) oe_low_since = now;
    // A pulse ends at each rise after a strobe. Timed by the CPU, the first
    // is lit from set-up on (output enable is an output at 0 until then).
    if (pin == 18 && value && strobes > 0) {
      if (oe_low_since) pulse_lengths.insert(now - oe_low_since);
      ++pulses;
    }
  }
  // 8 double rows x 11 planes in the one refresh traced, each pulse whole:
  // the trace ends after the last one, with output enable high again.
  EXPECT_EQ(strobes, 8 * 11);
  EXPECT_EQ(pulses, 8 * 11);
  EXPECT_EQ(level[18], 1);
  std::set<uint64_t> expected;
  for (int p = 0; p < 11; ++p) expected.insert(GetParam().pulse_nanos(p));
  EXPECT_EQ(pulse_lengths, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, VcdTraceBoardTest,
    ::testing::Values(
        // The hardware generator: 130 ns rounded to two 64 ns ticks.
        TraceCase{"pi3", [](int p) -> uint64_t { return 128u << p; }},
        // Timed by the CPU after a read that let every store land: the
        // pulse starts when the first of the slowdown's two clears lands
        // (25 ns after its issue) and ends when the first set lands, issued
        // 130 << p after the CPU issued both clears (5 ns each), and landing
        // 25 ns later (the second clear has landed by then).
        TraceCase{"pi5", [](int p) -> uint64_t { return (130u << p) + 10; }}),
    [](const ::testing::TestParamInfo<TraceCase> &info) {
      return std::string(info.param.board);
    });

}  // namespace
}  // namespace rgb_matrix
