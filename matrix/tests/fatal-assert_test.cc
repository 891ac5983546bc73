#include "fatal-assert.h"

#include <gtest/gtest.h>

namespace {

TEST(FatalAssertDeathTest, PrintsExpressionTextAndAborts) {
  int rows_ = 3;
  EXPECT_DEATH(RGBM_ASSERT(rows_ % 2 == 0), "Assertion `rows_ % 2 == 0' failed");
}

TEST(FatalAssert, HoldsSilently) { RGBM_ASSERT(1 + 1 == 2); }

}  // namespace
