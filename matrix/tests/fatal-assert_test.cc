#include "fatal-assert.h"

#include <gtest/gtest.h>

namespace {

TEST(FatalAssertDeathTest, PrintsExpressionTextAndAborts) {
  int rows_ = 3;
  EXPECT_DEATH(RGBM_ASSERT(rows_ % 2 == 0), "Assertion `rows_ % 2 == 0' failed");
}

// A holding assertion says nothing and evaluates its expression once; it is
// one statement, also between if and else.
TEST(FatalAssert, HoldsSilently) {
  int evaluations = 0;
  bool after = false;
  ::testing::internal::CaptureStderr();
  if (evaluations == 0)
    RGBM_ASSERT(++evaluations == 1);
  else
    after = true;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(evaluations, 1);
  EXPECT_FALSE(after);
}

}  // namespace
