// Whether this build runs under ThreadSanitizer, with g++ or clang, for the
// code that must work around it: RGBMATRIX_THREAD_SANITIZER is defined then.
#ifndef RGBMATRIX_THREAD_SANITIZER_H
#define RGBMATRIX_THREAD_SANITIZER_H

#if defined(__SANITIZE_THREAD__)
#define RGBMATRIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RGBMATRIX_THREAD_SANITIZER 1
#endif
#endif

#endif  // RGBMATRIX_THREAD_SANITIZER_H
