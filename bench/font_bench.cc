// Font loading against its floor, reading the BDF file and splitting it into
// lines; and, as a reference (not a floor: another program's code, Debian's
// libfreetype6 built with Debian's -O2 where this project builds with -O3),
// against FreeType reading the same file and loading every glyph. Text
// drawing of the dashboards' texts in nanoseconds per glyph.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "graphics.h"
#include "led-matrix.h"
#include "utf8-internal.h"

namespace rgb_matrix {
namespace {

const std::string kSmallFont = std::string(STATION_FONTS_DIR) + "/6x9.bdf";
const std::string kLargeFont = std::string(STATION_FONTS_DIR) + "/9x18B.bdf";

// The glyph count that the BDF file's CHARS line states; -1 without one.
int StatedGlyphs(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The trailing blank in the pattern keeps out longer keywords such as CHARSET_REGISTRY. A line
    // "CHARS 95" gives 95. A file that cannot be opened yields no lines and ends in -1.
    if (line.compare(0, 6, "CHARS ") == 0) return std::stoi(line.substr(6));
  }
  return -1;
}

// The code points that `font` has a glyph for.
int LoadedGlyphs(const Font &font) {
  int glyphs = 0;
  // CharacterWidth is negative for a code point without a glyph, so a glyph of width 0 still
  // counts. The loop makes 1114112 look-ups, which is why the caller stops the clock around it.
  for (uint32_t c = 0; c < 0x110000; ++c) glyphs += font.CharacterWidth(c) >= 0;
  return glyphs;
}

void LoadFont(benchmark::State &state, const char *counter) {
  int glyphs = 0;
  for (auto _ : state) {
    Font font;
    if (!font.LoadFont(kSmallFont.c_str())) {
      state.SkipWithError("cannot read 6x9.bdf");
      return;
    }
    state.PauseTiming();
    if (glyphs == 0) glyphs = LoadedGlyphs(font);
    state.ResumeTiming();
  }
  const int stated = StatedGlyphs(kSmallFont);
  if (glyphs != stated) {
    const std::string message = "6x9.bdf states " + std::to_string(stated) +
                                " glyphs, LoadFont read " +
                                std::to_string(glyphs);
    state.SkipWithError(message.c_str());
  }
  state.counters[counter] = 1;
}

void BM_LoadFont(benchmark::State &state) { LoadFont(state, "report_ratio"); }
BENCHMARK(BM_LoadFont);

// The floor: the file read with plain read calls and split into lines, each
// line's start and length noted.
void BM_LoadFont_Baseline(benchmark::State &state) {
  std::vector<char> text;
  std::vector<std::pair<const char *, size_t>> lines;
  size_t expected_lines = 0;
  for (auto _ : state) {
    const int fd = open(kSmallFont.c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open 6x9.bdf");
      return;
    }
    text.clear();
    char chunk[65536];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof(chunk))) > 0) {
      text.insert(text.end(), chunk, chunk + n);
    }
    close(fd);
    lines.clear();
    const char *p = text.data(), *const end = p + text.size();
    while (p < end) {
      const char *nl = static_cast<const char *>(memchr(p, '\n', end - p));
      const char *line_end = nl ? nl : end;
      lines.emplace_back(p, line_end - p);
      p = line_end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
    if (expected_lines == 0) expected_lines = lines.size();
  }
  if (expected_lines == 0 || lines.size() != expected_lines) {
    state.SkipWithError("6x9.bdf split into no lines");
  }
}
BENCHMARK(BM_LoadFont_Baseline);

// The same LoadFont again, against FreeType: a reference.
void BM_LoadFontAgainstFreeType(benchmark::State &state) {
  LoadFont(state, "reference");
}
BENCHMARK(BM_LoadFontAgainstFreeType);

void BM_LoadFontAgainstFreeType_Baseline(benchmark::State &state) {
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
    FT_Long loaded = 0;
    for (FT_Long i = 0; i < face->num_glyphs; ++i) {
      loaded += FT_Load_Glyph(face, static_cast<FT_UInt>(i), FT_LOAD_DEFAULT) == 0;
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    const bool all = loaded == face->num_glyphs && loaded > 0;
    FT_Done_Face(face);
    if (!all) {
      state.SkipWithError("FreeType did not load every glyph");
      break;
    }
  }
  FT_Done_FreeType(library);
}
BENCHMARK(BM_LoadFontAgainstFreeType_Baseline);

// The dashboard's labels in 6x9, its values and status words in 9x18B, drawn
// into a frame of an in-memory 128 x 64 matrix.
void BM_DrawText(benchmark::State &state) {
  RGBMatrix::Options options;
  options.rows = 64;
  options.cols = 128;
  RuntimeOptions runtime;
  // Keeps the matrix in memory, with no GPIO hardware needed.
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
  // Both fonts are fixed-width: 6 and 9 columns a glyph.
  int label_glyphs = 0, value_glyphs = 0;
  for (const char *text : labels) {
    // utf8_next_codepoint moves p past one whole code point, so "CO₂ ppm" counts as 7 glyphs
    // although it has 9 bytes.
    for (const char *p = text; *p;) utf8_next_codepoint(p), ++label_glyphs;
  }
  for (const char *text : values) {
    for (const char *p = text; *p;) utf8_next_codepoint(p), ++value_glyphs;
  }
  const int64_t glyphs = label_glyphs + value_glyphs;
  // With 37 label glyphs and 26 value glyphs this is 6 * 37 + 9 * 26 = 456 columns. Changing a
  // text needs no change here, but a font of another width does.
  const int expected_advance = 6 * label_glyphs + 9 * value_glyphs;
  const Color color(255, 200, 0);
  const Color background(0, 0, 0);
  for (auto _ : state) {
    int y = small.baseline();
    int advance = 0;
    for (const char *text : labels) {
      // Without a background only the lit pixels of a glyph are written; the values below also
      // paint their unlit ones.
      advance += DrawText(frame, small, 1, y, color, text);
      y += small.height() + 1;
    }
    y = large.baseline();
    for (const char *text : values) {
      advance += DrawText(frame, large, 64, y, color, &background, text);
      y += 10;
    }
    benchmark::ClobberMemory();
    // The sum covers all the texts of one pass, so it shows that a glyph is missing but not which
    // one.
    if (advance != expected_advance) {
      state.SkipWithError("a glyph was not drawn");
      break;
    }
  }
  // kIsRate divides the value by the elapsed seconds and kInvert takes the reciprocal, which
  // leaves nanoseconds per glyph. For 63 glyphs and a million iterations in 2 s: 0.063 / 2 =
  // 0.0315, inverted about 31.7 ns.
  state.counters["ns_per_glyph"] = benchmark::Counter(
      static_cast<double>(glyphs) * state.iterations() / 1e9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Frees the frame as well, since the matrix owns the canvases it creates.
  delete matrix;
}
BENCHMARK(BM_DrawText);

}  // namespace
}  // namespace rgb_matrix

BENCHMARK_MAIN();
