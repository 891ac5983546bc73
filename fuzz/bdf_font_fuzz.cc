// BDF reading on arbitrary bytes: from memory and through a file, which
// must agree, then every glyph and its outline drawn around a small canvas.
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bdf-font-internal.h"
#include "graphics.h"

namespace {

// Parses each input twice, straight from memory and through LoadFont on an anonymous memory file,
// and traps if the two verdicts differ or if accepted input gives different glyphs. The font
// parsed from memory is then drawn whether or not it was accepted, so whatever a rejected parse
// leaves behind must be drawable too.
class NullCanvas : public rgb_matrix::Canvas {
 public:
  int width() const override { return 32; }
  int height() const override { return 16; }
  void SetPixel(int, int, uint8_t, uint8_t, uint8_t) override { ++pixels; }
  void Clear() override {}
  void Fill(uint8_t, uint8_t, uint8_t) override {}
  long pixels = 0;
};

bool SameGlyphs(const rgb_matrix::Font &a, const rgb_matrix::Font &b) {
  const auto &ga = rgb_matrix::internal::FontGlyphs(a);
  const auto &gb = rgb_matrix::internal::FontGlyphs(b);
  if (ga.size() != gb.size() || a.height() != b.height() ||
      a.baseline() != b.baseline()) {
    return false;
  }
  // Both maps are walked in step; the size check above keeps ib from running past its end.
  for (auto ia = ga.begin(), ib = gb.begin(); ia != ga.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second->bitmap != ib->second->bitmap ||
        ia->second->device_width != ib->second->device_width) {
      return false;
    }
  }
  return true;
}

void DrawEveryGlyph(const rgb_matrix::Font &font, NullCanvas *canvas) {
  const rgb_matrix::Color color(1, 2, 3);
  const int positions[][2] = {{0, 0}, {-5, 20}, {30, 8}, {-200, -200}};
  for (const auto &entry : rgb_matrix::internal::FontGlyphs(font)) {
    for (const auto &p : positions) {
      font.DrawGlyph(canvas, p[0], p[1], color, &color, entry.first);
    }
  }
  rgb_matrix::DrawText(canvas, font, 1, font.baseline(), color, nullptr,
                       "A\xc2\xb5\xef\xbf\xbd", 1);
  rgb_matrix::VerticalDrawText(canvas, font, 1, 0, color, nullptr, "AB", -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The descriptor and its path are made once and reused by every input. The file has no name of
  // its own, so LoadFont reaches it through /proc.
  static const int fd = memfd_create("bdf-font-fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);

  rgb_matrix::Font from_memory;
  const bool within_bounds = rgb_matrix::internal::ParseBdf(
      &from_memory, reinterpret_cast<const char *>(data), size);
  // Truncating first drops the tail of a longer earlier input. If the file can't be filled
  // completely, the comparison is skipped and drawing still runs.
  if (fd >= 0 && ftruncate(fd, 0) == 0 &&
      pwrite(fd, data, size, 0) == static_cast<ssize_t>(size)) {
    rgb_matrix::Font from_file;
    if (from_file.LoadFont(path.c_str()) != within_bounds) __builtin_trap();
    if (within_bounds && !SameGlyphs(from_memory, from_file)) __builtin_trap();
  }

  NullCanvas canvas;
  DrawEveryGlyph(from_memory, &canvas);
  std::unique_ptr<rgb_matrix::Font> outline(from_memory.CreateOutlineFont());
  DrawEveryGlyph(*outline, &canvas);
  return 0;
}
