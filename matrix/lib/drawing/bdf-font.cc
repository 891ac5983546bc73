// Font: reads the BDF subset the station's fonts use, draws glyphs and
// derives outline fonts.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "bdf-font-internal.h"
#include "graphics.h"

namespace rgb_matrix {
namespace {

// fgets with a 1024-byte buffer hands over at most this many bytes a line.
constexpr size_t kMaxLinePiece = 1023;
constexpr size_t kReadChunk = 64 * 1024;
// Bounds of one font file, far above the station's fonts (6x9: 146 kB,
// 1296 glyphs, 11664 bitmap rows; 9x18B: 762 glyphs, 13716 rows). Rows are
// counted as their glyphs start, stored or not: a file of glyphs that are
// later replaced or left unfinished costs the same work. At the bounds a
// font holds 32 MiB of rows.
constexpr off_t kMaxFontBytes = off_t{64} << 20;
constexpr uint32_t kReplacementCodepoint = 0xFFFD;
constexpr int kTopBit = kMaxFontWidth - 1;

// Addition modulo 2^32: absurd numbers in a font file must not overflow.
int WrapAdd(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One %d or %u conversion as the C library does it: leading white space,
// an optional sign, at least one decimal digit; strtol/strtoul range rules
// on this system's long, then the low 32 bits.
bool ScanNumber(const char *&p, const char *end, bool is_unsigned,
                int32_t *value) {
  while (p < end && IsScanSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = (*p == '-');
    ++p;
  }
  if (p >= end || *p < '0' || *p > '9') return false;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = *p - '0';
    if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
    magnitude = magnitude * 10 + digit;
  }
  // long is 32 bits on 32-bit ARM, 64 bits on 64-bit systems.
  constexpr uint64_t kUnsignedLongMax = std::numeric_limits<unsigned long>::max();
  constexpr uint64_t kLongMax = std::numeric_limits<long>::max();
  uint64_t result;
  if (is_unsigned) {
    if (overflow || magnitude > kUnsignedLongMax) {
      result = kUnsignedLongMax;
    } else {
      result = negative ? kUnsignedLongMax - magnitude + 1 : magnitude;
    }
  } else {
    const uint64_t limit = negative ? kLongMax + 1 : kLongMax;
    if (overflow || magnitude > limit) magnitude = limit;
    result = negative ? 0 - magnitude : magnitude;
  }
  *value = static_cast<int32_t>(static_cast<uint32_t>(result));
  return true;
}

bool HasPrefix(const char *line, const char *end, const char *prefix,
               size_t prefix_len) {
  return static_cast<size_t>(end - line) >= prefix_len &&
         memcmp(line, prefix, prefix_len) == 0;
}

// Splits [data, data + size) into the pieces fgets would return and hands
// each to parse; returns the bytes used. Without at_eof a tail that might
// still grow into a longer piece is left for the next call.
template <typename Parse>
size_t SplitLines(const char *data, size_t size, bool at_eof, Parse parse) {
  size_t pos = 0;
  while (pos < size) {
    const size_t window = std::min(size - pos, kMaxLinePiece);
    // A plain loop: BDF lines are mostly a few bytes, too short for memchr.
    size_t len = 0;
    while (len < window && data[pos + len] != '\n') ++len;
    if (len < window) {
      ++len;  // The newline belongs to the line.
    } else if (window == kMaxLinePiece || at_eof) {
      len = window;
    } else {
      break;
    }
    parse(data + pos, data + pos + len);
    pos += len;
  }
  return pos;
}

}  // namespace

namespace internal {

int ScanKeywordNumbers(const char *line, const char *end, const char *keyword,
                       bool is_unsigned, int count, int32_t *values) {
  // A NUL ends the string for sscanf; here it fails the keyword, white space
  // and digit tests just as the end does.
  const char *p = line;
  for (; *keyword != '\0'; ++keyword, ++p) {
    if (p >= end || *p != *keyword) return 0;
  }
  int converted = 0;
  while (converted < count &&
         ScanNumber(p, end, is_unsigned, &values[converted])) {
    ++converted;
  }
  return converted;
}

void ParseBitmapRow(const char *line, const char *end, rowbitmap_t *row) {
  constexpr int kMaxDigits = kMaxFontWidth / 4;
  rowbitmap_t bits;
  // Up to 16 digits gather in a word, which lands in the row in one shift.
  uint64_t word = 0;
  int in_word = 0;
  int digits = 0;
  for (const char *p = line; p < end && digits < kMaxDigits; ++p) {
    const int nibble = HexValue(*p);
    if (nibble < 0) break;
    word = (word << 4) | nibble;
    ++digits;
    if (++in_word == 16) {
      bits |= rowbitmap_t(word) << (kMaxFontWidth - 4 * digits);
      word = 0;
      in_word = 0;
    }
  }
  if (in_word > 0) bits |= rowbitmap_t(word) << (kMaxFontWidth - 4 * digits);
  *row = bits;
}

// The line-by-line state of one LoadFont call.
class BdfParser {
 public:
  explicit BdfParser(Font *font) : font_(font) {}

  // What bound the text went beyond ("" while within them); from then on
  // its lines are not read.
  const char *exceeded() const { return exceeded_; }

  static const Font::CodepointGlyphMap &Glyphs(const Font &font) {
    return font.glyphs_;
  }

  void ParseLine(const char *line, const char *end) {
    // Tests 1-4 each need their keyword's first letter; a line failing
    // them goes on to the BITMAP, bitmap row and ENDCHAR tests.
    if (*exceeded_ != '\0') return;
    int32_t v[4];
    switch (*line) {
      case 'F':
        if (ScanKeywordNumbers(line, end, "FONTBOUNDINGBOX", false, 4, v) ==
            4) {
          font_->font_height_ = v[1];
          font_->base_line_ = WrapAdd(v[1], v[3]);
          return;
        }
        break;
      case 'E':
        if (ScanKeywordNumbers(line, end, "ENCODING", true, 1, v) == 1) {
          codepoint_ = static_cast<uint32_t>(v[0]);
          return;
        }
        break;
      case 'D':
        if (ScanKeywordNumbers(line, end, "DWIDTH", false, 2, v) == 2) {
          template_.device_width = std::min<int>(v[0], kMaxFontWidth);
          template_.device_height = v[1];
          return;
        }
        break;
      case 'B':
        if (ScanKeywordNumbers(line, end, "BBX", false, 4, v) == 4) {
          StartGlyph(v[0], v[1], v[2], v[3]);
          return;
        }
        if (HasPrefix(line, end, "BITMAP", 6)) {
          row_ = 0;
          return;
        }
        break;
    }
    if (current_ != nullptr && row_ >= 0 && row_ < current_->height) {
      ParseBitmapRow(line, end, &current_->bitmap[row_]);
      ++row_;
    } else if (HasPrefix(line, end, "ENDCHAR", 7)) {
      if (current_ != nullptr && row_ == current_->height) {
        if (++glyphs_stored_ > kMaxFontGlyphs) {
          exceeded_ = "more glyphs than a font may hold";
          return;
        }
        font_->glyphs_.insert_or_assign(font_->glyphs_.end(), codepoint_,
                                        std::move(current_));
      }
    }
  }

 private:
  void StartGlyph(int width, int height, int x_offset, int y_offset) {
    template_.width = width;
    template_.height = height;
    template_.x_offset = x_offset;
    template_.y_offset = y_offset;
    row_ = -1;
    current_.reset();
    if (height < 0 || height > kMaxGlyphHeight) return;  // Malformed: skipped.
    bitmap_rows_ += height;
    if (bitmap_rows_ > kMaxFontBitmapRows) {
      exceeded_ = "more glyph bitmap rows than a font may hold";
      return;
    }
    current_.reset(new Font::Glyph{
        template_.device_width, template_.device_height, width, height,
        x_offset, y_offset, std::vector<rowbitmap_t>(height)});
  }

  Font *const font_;
  // Before the file names them, code point and numbers are zero.
  uint32_t codepoint_ = 0;
  Font::Glyph template_{0, 0, 0, 0, 0, 0, {}};
  std::unique_ptr<Font::Glyph> current_;
  int row_ = 0;
  size_t glyphs_stored_ = 0;
  size_t bitmap_rows_ = 0;
  const char *exceeded_ = "";
};

bool ParseBdf(Font *font, const char *data, size_t size) {
  BdfParser parser(font);
  SplitLines(data, size, true, [&parser](const char *line, const char *end) {
    parser.ParseLine(line, end);
  });
  return *parser.exceeded() == '\0';
}

const Font::CodepointGlyphMap &FontGlyphs(const Font &font) {
  return BdfParser::Glyphs(font);
}

}  // namespace internal

Font::Font() : font_height_(-1), base_line_(0) {}
Font::~Font() {}

bool Font::LoadFont(const char *path) {
  if (path == nullptr || *path == '\0') return false;
  // Non-blocking: a FIFO or device put in the font's place must not hold
  // the program; it is refused below.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // Like a file that can't be opened, and as quietly: the caller says
  // which font it lacks.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const char *refused = nullptr;
  if (st.st_size > kMaxFontBytes) {
    refused = "larger than a font may be";
  }
  // Read into a font of its own: a file refused part way leaves this one
  // as it was.
  Font loaded;
  loaded.font_height_ = font_height_;
  loaded.base_line_ = base_line_;
  internal::BdfParser parser(&loaded);
  // Whole chunks instead of one read per line; memory stays bounded
  // whatever the file's size.
  std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  auto parse = [&parser](const char *line, const char *end) {
    parser.ParseLine(line, end);
  };
  size_t have = 0;
  off_t total = 0;  // A file growing while read is read only so far.
  bool at_eof = refused != nullptr;
  while (!at_eof && *parser.exceeded() == '\0') {
    while (have < kReadChunk) {
      const ssize_t n = read(fd, buffer.get() + have, kReadChunk - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // A read error ends the file, as it ends fgets.
        at_eof = true;
        break;
      }
      have += n;
      total += n;
      if (total > kMaxFontBytes) {
        refused = "larger than a font may be";
        at_eof = true;
        break;
      }
    }
    if (refused) break;
    const size_t used = SplitLines(buffer.get(), have, at_eof, parse);
    memmove(buffer.get(), buffer.get() + used, have - used);
    have -= used;
  }
  close(fd);
  if (refused == nullptr && *parser.exceeded() != '\0') refused = parser.exceeded();
  if (refused != nullptr) {
    fprintf(stderr, "Font %s: %s; not loaded\n", path, refused);
    return false;
  }
  font_height_ = loaded.font_height_;
  base_line_ = loaded.base_line_;
  if (glyphs_.empty()) {
    glyphs_.swap(loaded.glyphs_);
  } else {
    for (auto &entry : loaded.glyphs_)
      glyphs_.insert_or_assign(entry.first, std::move(entry.second));
  }
  return true;
}

int Font::CharacterWidth(uint32_t unicode_codepoint) const {
  const Glyph *g = FindGlyph(unicode_codepoint);
  return g == nullptr ? -1 : g->device_width;
}

const Font::Glyph *Font::FindGlyph(uint32_t unicode_codepoint) const {
  const auto it = glyphs_.find(unicode_codepoint);
  return it == glyphs_.end() ? nullptr : it->second.get();
}

int Font::DrawGlyph(Canvas *c, int x_pos, int y_pos, const Color &color,
                    uint32_t unicode_codepoint) const {
  return DrawGlyph(c, x_pos, y_pos, color, nullptr, unicode_codepoint);
}

int Font::DrawGlyph(Canvas *c, int x_pos, int y_pos, const Color &color,
                    const Color *bgcolor, uint32_t unicode_codepoint) const {
  const Glyph *g = FindGlyph(unicode_codepoint);
  if (g == nullptr) g = FindGlyph(kReplacementCodepoint);
  if (g == nullptr) return 0;
  // 64-bit positions: offsets from a font file may be anything.
  if (int64_t{x_pos} + g->device_width < 0 || x_pos > c->width()) {
    return g->device_width;
  }
  const int64_t top64 = int64_t{y_pos} - g->height - g->y_offset;
  if (top64 + g->height < 0 || top64 > c->height()) return g->device_width;
  const int top = static_cast<int>(top64);
  // Outline glyphs may be wider than a row holds; those columns stay blank.
  const int columns = std::min(g->device_width, kMaxFontWidth);
  for (int y = 0; y < g->height; ++y) {
    const rowbitmap_t &row = g->bitmap[y];
    for (int x = 0; x < columns; ++x) {
      if (row[kTopBit - x]) {
        c->SetPixel(x_pos + x, top + y, color.r, color.g, color.b);
      } else if (bgcolor != nullptr) {
        c->SetPixel(x_pos + x, top + y, bgcolor->r, bgcolor->g, bgcolor->b);
      }
    }
  }
  return g->device_width;
}

Font *Font::CreateOutlineFont() const {
  constexpr int kBorder = 1;
  Font *outline = new Font();
  outline->font_height_ = WrapAdd(font_height_, 2 * kBorder);
  outline->base_line_ = WrapAdd(base_line_, kBorder);
  // Columns 194 and 195 have no room to grow into.
  rowbitmap_t growable;
  growable.set();
  growable[0] = false;
  growable[1] = false;
  for (const auto &entry : glyphs_) {
    const Glyph &src = *entry.second;
    const int height = src.height + 2 * kBorder;
    std::unique_ptr<Glyph> g(new Glyph{src.device_width + 2 * kBorder, height,
                                       WrapAdd(src.width, 2 * kBorder), height,
                                       0, WrapAdd(src.y_offset, -kBorder),
                                       std::vector<rowbitmap_t>(height)});
    for (int h = 0; h < src.height; ++h) {
      const rowbitmap_t s = src.bitmap[h] & growable;
      const rowbitmap_t grown = s | (s >> 1) | (s >> 2);
      g->bitmap[h] |= grown;
      g->bitmap[h + 1] |= grown;
      g->bitmap[h + 2] |= grown;
    }
    for (int h = 0; h < src.height; ++h) {
      g->bitmap[h + 1] &= ~(src.bitmap[h] >> 1);
    }
    outline->glyphs_.emplace_hint(outline->glyphs_.end(), entry.first,
                                  std::move(g));
  }
  return outline;
}

}  // namespace rgb_matrix
