// Bitmap fonts read from BDF files, and the drawing functions that work on
// any Canvas: images, UTF-8 text, lines and circles.
#ifndef RGBMATRIX_GRAPHICS_H
#define RGBMATRIX_GRAPHICS_H

#include <stddef.h>
#include <stdint.h>

#include <bitset>
#include <map>
#include <memory>
#include <vector>

#include "canvas.h"
#include "led-matrix.h"

namespace rgb_matrix {

namespace internal {
class BdfParser;
}  // namespace internal

// The widest glyph in pixels, and the number of bits in one bitmap row.
constexpr int kMaxFontWidth = 196;

// One glyph row: column x (0 = leftmost) is bit kMaxFontWidth - 1 - x.
typedef std::bitset<kMaxFontWidth> rowbitmap_t;

class Font {
 public:
  struct Glyph {
    int device_width;   // Pen advance and columns drawn; at most 196.
    int device_height;  // Kept, not used for drawing.
    int width;          // BBX width; kept, not used for drawing.
    int height;         // Number of bitmap rows.
    int x_offset;       // Kept; rows are drawn from the pen position.
    int y_offset;       // Bottom row relative to the baseline, up positive.
    std::vector<rowbitmap_t> bitmap;  // height rows, row 0 on top.
  };
  typedef std::map<uint32_t, std::unique_ptr<Glyph>> CodepointGlyphMap;

  // An empty font: no glyphs, height() -1, baseline() 0.
  Font();
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // Reads a BDF file into this font, adding to or replacing the glyphs
  // already there; lines it does not understand are skipped silently.
  // False, the font unchanged, when path is null or empty, the file cannot
  // be opened or is not a regular file (a FIFO is not waited for), and
  // after a message on stderr when it holds more than a font may: 64 MiB,
  // 65536 glyphs, or 2^20 bitmap rows.
  bool LoadFont(const char *path);

  // Height in pixels (FONTBOUNDINGBOX); -1 until a font was read.
  int height() const { return font_height_; }
  // Baseline in rows from the top of the font box.
  int baseline() const { return base_line_; }

  // The advance of the glyph for the code point, -1 if the font has none.
  int CharacterWidth(uint32_t unicode_codepoint) const;

  // Draws one glyph with its left edge at x_pos and its baseline on row
  // y_pos; a code point the font lacks is drawn as U+FFFD when the font has
  // that. bgcolor, if not null, fills the glyph's unset pixels. Returns the
  // advance, 0 when nothing could be drawn.
  int DrawGlyph(Canvas *c, int x_pos, int y_pos, const Color &color,
                const Color *bgcolor, uint32_t unicode_codepoint) const;
  int DrawGlyph(Canvas *c, int x_pos, int y_pos, const Color &color,
                uint32_t unicode_codepoint) const;

  // A new font whose glyphs are the one-pixel rings around this font's
  // glyphs; draw it one column left of the pen. The caller owns it.
  Font *CreateOutlineFont() const;

 private:
  friend class internal::BdfParser;

  const Glyph *FindGlyph(uint32_t unicode_codepoint) const;

  int font_height_;
  int base_line_;
  CodepointGlyphMap glyphs_;
};

// Draws an RGB image (is_bgr: blue, green, red) of width x height pixels,
// rows top to bottom, with its top left corner at the offset; clipped on
// all sides. False when size is not width * height * 3 or the image lies
// wholly left of or above the canvas.
bool SetImage(Canvas *c, int canvas_offset_x, int canvas_offset_y,
              const uint8_t *buffer, size_t size, int width, int height,
              bool is_bgr);

// Draws UTF-8 text with the pen's left edge at x and the baseline on row y;
// extra_spacing is added after every code point. Returns the total advance.
int DrawText(Canvas *c, const Font &font, int x, int y, const Color &color,
             const Color *background_color, const char *utf8_text,
             int extra_spacing);
int DrawText(Canvas *c, const Font &font, int x, int y, const Color &color,
             const char *utf8_text);
int DrawText(Canvas *c, const Font &font, int x, int y, const Color &color,
             const Color *background_color, const char *utf8_text);

// Draws UTF-8 text downwards, one code point per font height plus
// extra_spacing, all with their left edge at x. Returns the total advance.
int VerticalDrawText(Canvas *c, const Font &font, int x, int y,
                     const Color &color, const Color *background_color,
                     const char *utf8_text, int extra_spacing = 0);

// The outline of a circle around (x0, y0).
void DrawCircle(Canvas *c, int x0, int y0, int radius, const Color &color);

// A straight line including both end points.
void DrawLine(Canvas *c, int x0, int y0, int x1, int y1, const Color &color);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_GRAPHICS_H
