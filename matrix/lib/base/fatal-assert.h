// Broken invariants end the process with the failed expression's text.
// Unlike assert(), these stay on in every build type.
#ifndef RGBMATRIX_FATAL_ASSERT_H
#define RGBMATRIX_FATAL_ASSERT_H

#include <stdio.h>
#include <stdlib.h>

namespace rgb_matrix {
namespace internal {
[[noreturn]] inline void FatalAssertionFailed(const char *expression,
                                              const char *file, int line,
                                              const char *function) {
  fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function,
          expression);
  abort();
}
}  // namespace internal
}  // namespace rgb_matrix

#define RGBM_ASSERT(expression)                                         \
  do {                                                                  \
    if (__builtin_expect(!(expression), 0))                             \
      ::rgb_matrix::internal::FatalAssertionFailed(#expression, __FILE__, \
                                                   __LINE__, __func__); \
  } while (0)

#endif  // RGBMATRIX_FATAL_ASSERT_H
