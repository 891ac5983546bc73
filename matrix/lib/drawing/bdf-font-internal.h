// The line-level pieces of the BDF reader, open to tests and fuzzing.
#ifndef RGBMATRIX_BDF_FONT_INTERNAL_H
#define RGBMATRIX_BDF_FONT_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "graphics.h"

namespace rgb_matrix {
namespace internal {

// Tallest glyph a font may hold; a BBX line asking for more (or for a
// negative height) makes no glyph.
constexpr int kMaxGlyphHeight = 512;

// What one font file may hold: glyphs (every code point of the Basic
// Multilingual Plane once), and bitmap rows of the glyphs it starts (that
// many glyphs 16 rows tall). Beyond either the file is refused.
constexpr size_t kMaxFontGlyphs = 65536;
constexpr size_t kMaxFontBitmapRows = size_t{1} << 20;

// Reads the line [line, end) as sscanf reads it with the format
// "<keyword> %d %d ..." (count conversions; "%u" when is_unsigned) and
// returns how many values it converted before the first mismatch. A NUL
// ends the line like its end does. Values keep the C library's
// conversion: an out-of-range number saturates as a long, then keeps its
// low 32 bits, so "-1" read unsigned is 4294967295.
int ScanKeywordNumbers(const char *line, const char *end, const char *keyword,
                       bool is_unsigned, int count, int32_t *values);

// Sets row from the hex digits at the start of [line, end), most
// significant bit first from column 0, at most 49 digits; all other bits
// are cleared.
void ParseBitmapRow(const char *line, const char *end, rowbitmap_t *row);

// Feeds a BDF text to the font as LoadFont feeds a file: in lines of at
// most 1023 bytes, a longer line arriving as several pieces. False when the
// text holds more than the bounds above (its lines from there on unread).
bool ParseBdf(Font *font, const char *data, size_t size);

// The glyphs of a font by code point, for tests.
const Font::CodepointGlyphMap &FontGlyphs(const Font &font);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_BDF_FONT_INTERNAL_H
