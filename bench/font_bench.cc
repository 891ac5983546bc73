// Font loading against FreeType reading the same BDF file and loading every
// glyph; text drawing of the dashboards' texts in nanoseconds per glyph.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "graphics.h"
#include "led-matrix.h"
#include "utf8-internal.h"

namespace rgb_matrix {
namespace {

const std::string kSmallFont = std::string(STATION_FONTS_DIR) + "/6x9.bdf";
const std::string kLargeFont = std::string(STATION_FONTS_DIR) + "/9x18B.bdf";

void BM_LoadFont(benchmark::State &state) {
  for (auto _ : state) {
    Font font;
    if (!font.LoadFont(kSmallFont.c_str())) {
      state.SkipWithError("cannot read 6x9.bdf");
      break;
    }
    benchmark::DoNotOptimize(font.height());
  }
  state.counters["target"] = 1.0;
}
BENCHMARK(BM_LoadFont);

void BM_LoadFont_Baseline(benchmark::State &state) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    state.SkipWithError("FreeType does not start");
    return;
  }
  for (auto _ : state) {
    FT_Face face;
    if (FT_New_Face(library, kSmallFont.c_str(), 0, &face) != 0) {
      state.SkipWithError("FreeType cannot read 6x9.bdf");
      break;
    }
    for (FT_Long i = 0; i < face->num_glyphs; ++i) {
      FT_Load_Glyph(face, static_cast<FT_UInt>(i), FT_LOAD_DEFAULT);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}
BENCHMARK(BM_LoadFont_Baseline);

// The dashboard's labels in 6x9, its values and status words in 9x18B, drawn
// into a frame of an in-memory 128 x 64 matrix.
void BM_DrawText(benchmark::State &state) {
  RGBMatrix::Options options;
  options.rows = 64;
  options.cols = 128;
  RuntimeOptions runtime;
  runtime.do_gpio_init = false;
  runtime.drop_privileges = 0;  // The benchmark keeps its user.
  RGBMatrix *matrix = RGBMatrix::CreateFromOptions(options, runtime);
  Font small, large;
  if (matrix == nullptr || !small.LoadFont(kSmallFont.c_str()) ||
      !large.LoadFont(kLargeFont.c_str())) {
    state.SkipWithError("no in-memory matrix or fonts");
    delete matrix;
    return;
  }
  FrameCanvas *frame = matrix->CreateFrameCanvas();
  const char *labels[] = {"PM10 µg/m³", "PM2.5 µg/m³", "PM1 µg/m³",
                          "CO₂ ppm"};
  const char *values[] = {"12.5", "7.1", "3.0", "1045", "BON", "AERER SVP"};
  int64_t glyphs = 0;
  for (const char *text : labels) {
    for (const char *p = text; *p;) utf8_next_codepoint(p), ++glyphs;
  }
  for (const char *text : values) {
    for (const char *p = text; *p;) utf8_next_codepoint(p), ++glyphs;
  }
  const Color color(255, 200, 0);
  const Color background(0, 0, 0);
  for (auto _ : state) {
    int y = small.baseline();
    for (const char *text : labels) {
      DrawText(frame, small, 1, y, color, text);
      y += small.height() + 1;
    }
    y = large.baseline();
    for (const char *text : values) {
      DrawText(frame, large, 64, y, color, &background, text);
      y += 10;
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_glyph"] = benchmark::Counter(
      static_cast<double>(glyphs) * state.iterations() / 1e9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  delete matrix;
}
BENCHMARK(BM_DrawText);

}  // namespace
}  // namespace rgb_matrix

BENCHMARK_MAIN();
