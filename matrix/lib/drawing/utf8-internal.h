// UTF-8 decoding for the text drawing functions.
#ifndef RGBMATRIX_UTF8_INTERNAL_H
#define RGBMATRIX_UTF8_INTERNAL_H

#include <stdint.h>

namespace rgb_matrix {

// Returns the code point at it and moves it past the bytes used. The lead
// byte alone decides the length; continuation bytes give their low 6 bits
// unchecked. A byte that cannot lead a sequence is its own code point and
// takes the byte after it along. The terminating NUL is never passed: a
// sequence cut short by it yields U+FFFD, and a stray byte right before it
// goes alone, so it leaves pointing at the NUL.
inline uint32_t utf8_next_codepoint(const char *&it) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>(it);
  const uint32_t b0 = p[0];
  int continuation;
  uint32_t cp;
  if (b0 < 0x80) {
    it += 1;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    continuation = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    continuation = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    continuation = 3;
    cp = b0 & 0x07;
  } else if ((b0 & 0xFC) == 0xF8) {
    continuation = 4;
    cp = b0 & 0x03;
  } else if ((b0 & 0xFE) == 0xFC) {
    continuation = 5;
    cp = b0 & 0x01;
  } else {
    it += (p[1] == 0) ? 1 : 2;
    return b0;
  }
  for (int i = 1; i <= continuation; ++i) {
    if (p[i] == 0) {
      it += i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  it += continuation + 1;
  return cp;
}

}  // namespace rgb_matrix

#endif  // RGBMATRIX_UTF8_INTERNAL_H
