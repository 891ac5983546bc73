// Text drawing on arbitrary byte strings: the first three bytes choose the
// position and spacing, the rest is the text. The decoder must never read
// past the terminating NUL (the copy ends there, so ASan would see it).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "bdf-font-internal.h"
#include "graphics.h"
#include "utf8-internal.h"

namespace {

// Turns each input into a position, a spacing and a text, walks the text with the UTF-8 decoder
// alone, then draws it horizontally, as an outline and vertically. Pixels are discarded, so the
// drawing calls can fail only by crashing or by a sanitizer report. Both fonts are built once and
// shared by all inputs.
class NullCanvas : public rgb_matrix::Canvas {
 public:
  int width() const override { return 64; }
  int height() const override { return 32; }
  void SetPixel(int, int, uint8_t, uint8_t, uint8_t) override {}
  void Clear() override {}
  void Fill(uint8_t, uint8_t, uint8_t) override {}
};

// The width serves as both advance and box width, so -4 makes both negative. A height of 0 writes
// no bitmap rows.
std::string Glyph(uint32_t encoding, int dwidth, int height, int yoff,
                  const char *row) {
  std::string text = "ENCODING " + std::to_string(encoding) + "\nDWIDTH " +
                     std::to_string(dwidth) + " 0\nBBX " +
                     std::to_string(dwidth) + " " + std::to_string(height) +
                     " 0 " + std::to_string(yoff) + "\nBITMAP\n";
  for (int i = 0; i < height; ++i) text += std::string(row) + "\n";
  return text + "ENDCHAR\n";
}

// A font of narrow, wide, tall and empty glyphs, with U+FFFD.
const rgb_matrix::Font &TestFont() {
  static rgb_matrix::Font *font = [] {
    // The row for 'W' has 49 hex digits of 4 bits each, exactly its 196 pixels.
    const std::string bdf =
        "FONTBOUNDINGBOX 6 9 0 -2\n" + Glyph('A', 6, 7, 0, "F8") +
        Glyph(0xB5, 6, 9, -2, "88") + Glyph(0xFFFD, 6, 9, -2, "FC") +
        Glyph(' ', 3, 0, 0, "") +
        Glyph('W', 196, 3, 0, std::string(49, 'A').c_str()) +
        Glyph(0x10FFFF, 2, 40, -20, "C0") + Glyph(0x7FFFFFFF, -4, 1, 0, "80");
    rgb_matrix::Font *f = new rgb_matrix::Font();
    rgb_matrix::internal::ParseBdf(f, bdf.data(), bdf.size());
    return f;
  }();
  return *font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const int x = static_cast<int8_t>(data[0]);
  const int y = static_cast<int8_t>(data[1]);
  // Division truncates toward zero: spacing runs from -16 to 15, and bytes from -7 to 7 give 0.
  const int spacing = static_cast<int8_t>(data[2]) / 8;
  std::vector<char> text(data + 3, data + size);
  text.push_back('\0');
  // The input may hold NUL bytes itself, so this is the first one, not always the one appended. A
  // decoder that steps over it would land in bytes the vector still owns, which only the
  // comparison with this pointer catches.
  const char *const nul = text.data() + strlen(text.data());

  for (const char *p = text.data(); *p != '\0';) {
    rgb_matrix::utf8_next_codepoint(p);
    if (p > nul) __builtin_trap();
  }
  static const std::unique_ptr<rgb_matrix::Font> outline(
      TestFont().CreateOutlineFont());
  NullCanvas canvas;
  const rgb_matrix::Color color(255, 0, 0), background(0, 0, 40);
  rgb_matrix::DrawText(&canvas, TestFont(), x, y, color, &background,
                       text.data(), spacing);
  rgb_matrix::DrawText(&canvas, *outline, x - 1, y, color, text.data());
  rgb_matrix::VerticalDrawText(&canvas, TestFont(), x, y, color, nullptr,
                               text.data(), spacing);
  return 0;
}
