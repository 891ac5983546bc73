// Death tests that need a fresh process re-execute the test binary
// ("threadsafe" style). Under qemu-user (the 64-bit ARM test run) the host
// cannot execute that binary, so there they only fork ("fast"); ctest gives
// every test a process of its own, so the child still starts fresh.
#ifndef MATRIX_TESTS_FRESH_PROCESS_DEATH_TEST_H
#define MATRIX_TESTS_FRESH_PROCESS_DEATH_TEST_H

#include <stdlib.h>

#include <gtest/gtest.h>

namespace testing_support {

inline void UseFreshProcessDeathTests() {
  const char *run_prefix = getenv("STATION_RUN_PREFIX");
  GTEST_FLAG_SET(death_test_style,
                 (run_prefix && *run_prefix) ? "fast" : "threadsafe");
}

}  // namespace testing_support

#endif  // MATRIX_TESTS_FRESH_PROCESS_DEATH_TEST_H
