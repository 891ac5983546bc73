// The value-change dump of the pins: its header, and one line per pin that
// changed, under a time stamp only when time moved on.
#include "emulator/vcd-trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace rgb_matrix {
namespace internal {
namespace emulator {
namespace {

class VcdTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/vcd-trace-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/trace.vcd";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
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

  std::string dir_, path_;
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
  EXPECT_FALSE(trace.Open(dir_ + "/missing/trace.vcd", &error));
  EXPECT_NE(error.find("vcd=" + dir_ + "/missing/trace.vcd"), std::string::npos)
      << error;
  EXPECT_FALSE(trace.is_open());
}

}  // namespace
}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
