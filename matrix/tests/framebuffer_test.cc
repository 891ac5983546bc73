// The bit-plane store: pixel designators, colour mapping, planes in use,
// fills, inversion, serialisation and the configuration aborts.
// test-label: thread
#include "framebuffer-internal.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hardware-mapping.h"
#include "led-matrix.h"
#include "testing/fresh-process-death-test.h"

namespace rgb_matrix {

using testing_support::UseFreshProcessDeathTests;
namespace internal {
namespace {

// Checks the bit-plane store word by word on ordinary memory, with no GPIO access. Most cases
// build a Frame, which selects a pin mapping and then owns a framebuffer and the pixel map created
// with it. They draw through the framebuffer and read the result back either as raw words or as
// 11-bit channel values reassembled from the planes. The selected mapping is shared by the whole
// process and must be set before a framebuffer is constructed. The death tests at the end cover
// configurations that end the process.
constexpr gpio_bits_t Bit(int n) { return 1u << n; }

// One framebuffer with the map it shares, as a matrix would hold them.
class Frame {
 public:
  // The map pointer starts as NULL and is filled in by the framebuffer's constructor, so map() is
  // usable as soon as this returns.
  Frame(int rows, int columns, int parallel = 1, const char *seq = "RGB",
        bool inverse = false, const char *mapping = "regular") {
    // Has to come before the framebuffer is made: constructing one with no mapping selected
    // aborts. The selection is static, so it also replaces whatever an earlier test chose.
    Framebuffer::InitHardwareMapping(mapping);
    fb_.reset(new Framebuffer(rows, columns, parallel, 0, seq, inverse, &map_));
  }
  ~Frame() {
    // The framebuffer goes first, while the map it was given still exists; the map is deleted here
    // because the frame object holds it.
    fb_.reset();
    delete map_;
  }
  // Lets a test write f->SetPixel() for the framebuffer and f.Channel() for the helpers. Calling
  // it by name yields the raw pointer that CopyFrom takes.
  Framebuffer *operator->() { return fb_.get(); }
  PixelDesignatorMap *map() { return map_; }
  gpio_bits_t word(size_t i) const { return fb_->bitplane_buffer()[i]; }
  size_t words() const { return fb_->buffer_size() / sizeof(gpio_bits_t); }
  // A copy, so that it can be compared after later drawing has changed the buffer.
  std::vector<gpio_bits_t> Snapshot() const {
    return std::vector<gpio_bits_t>(fb_->bitplane_buffer(),
                                    fb_->bitplane_buffer() + words());
  }

  // The 11-bit value of one channel of pixel (x, y), read from the planes.
  int Channel(int x, int y, char channel) const {
    // The pixel must lie on the map and be mapped: the result of get() is used unchecked, and a
    // gpio_word of -1 would index outside the buffer.
    const PixelDesignator *d = map_->get(x, y);
    const gpio_bits_t bit =
        channel == 'R' ? d->r_bit : channel == 'G' ? d->g_bit : d->b_bit;
    int value = 0;
    for (int plane = 0; plane < kBitPlanes; ++plane) {
      // The planes of one double row lie one row of columns apart. With 32 columns, bit 10 of
      // pixel (0, 0) is therefore in word 10 * 32 = 320.
      if (word(d->gpio_word + plane * fb_->columns()) & bit) {
        value |= 1 << plane;
      }
    }
    return value;
  }

 private:
  PixelDesignatorMap *map_ = NULL;
  std::unique_ptr<Framebuffer> fb_;
};

TEST(PixelDesignatorMap, GetIsNullOutsideTheMap) {
  PixelDesignatorMap map(4, 3, PixelDesignator());
  EXPECT_NE(map.get(0, 0), nullptr);
  EXPECT_NE(map.get(3, 2), nullptr);
  for (auto xy : std::vector<std::pair<int, int>>{
           {-1, 0}, {0, -1}, {4, 0}, {0, 3}}) {
    EXPECT_EQ(map.get(xy.first, xy.second), nullptr)
        << xy.first << "," << xy.second;
  }
  // A designator nobody filled in counts as unmapped: word -1, and a mask that keeps every bit.
  EXPECT_EQ(map.get(2, 1)->gpio_word, -1);
  EXPECT_EQ(map.get(2, 1)->mask, ~0u);
}

TEST(Framebuffer, DesignatorsFollowTheBufferLayoutAndChainPins) {
  // "regular": three chains of 16 rows, 40 columns.
  Frame f(16, 40, 3);
  struct Case {
    int x, y;
    // Expected word as double row * 11 planes * 40 columns + column, which is the pixel's plane 0.
    // Rows 0 and 8 of a chain share a word and differ only in their pins, as do the same rows of
    // the other chains.
    int64_t word;
    gpio_bits_t r, g, b;
  } cases[] = {
      {0, 0, 0, Bit(11), Bit(27), Bit(7)},                 // chain 0, upper
      {39, 7, 7 * 11 * 40 + 39, Bit(11), Bit(27), Bit(7)},  // last upper row
      {5, 8, 0 * 11 * 40 + 5, Bit(8), Bit(9), Bit(10)},    // chain 0, lower
      {1, 16, 1, Bit(12), Bit(5), Bit(6)},                 // chain 1, upper
      {2, 31, 7 * 11 * 40 + 2, Bit(19), Bit(13), Bit(20)},  // chain 1, lower
      {3, 40, 3, Bit(26), Bit(16), Bit(21)},               // chain 2, lower
  };
  EXPECT_EQ(f->width(), 40);
  EXPECT_EQ(f->height(), 48);
  for (const Case &c : cases) {
    const PixelDesignator *d = f.map()->get(c.x, c.y);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gpio_word, c.word) << c.x << "," << c.y;
    EXPECT_EQ(d->r_bit, c.r) << c.x << "," << c.y;
    EXPECT_EQ(d->g_bit, c.g) << c.x << "," << c.y;
    EXPECT_EQ(d->b_bit, c.b) << c.x << "," << c.y;
    // The mask clears just this pixel's three pins, so a write leaves the other pixels that share
    // the word alone.
    EXPECT_EQ(d->mask, ~(c.r | c.g | c.b));
  }
  // 8 double rows, 11 planes, 40 columns and 4 bytes a word; parallel chains add no words because
  // they use other bits of the same ones.
  EXPECT_EQ(f->buffer_size(), 8u * 11 * 40 * 4);
}

TEST(Framebuffer, ColourMappingPerBrightnessAndLuminance) {
  struct Case {
    bool luminance;
    int brightness;
    uint8_t value;
    // With luminance correction, lightness is L = value * brightness / 255, and above 8 the result
    // is ((L + 16) / 116)^3 * 2047, rounded. 255 at brightness 50 gives L = 50 and 377. Without
    // correction the scaled byte is cut to an integer and shifted up three bits: 255 at 50 gives
    // 127, then 1016.
    int expected;
  } cases[] = {
      {true, 100, 255, 2047}, {true, 100, 0, 0},     {true, 37, 0, 0},
      {true, 100, 1, 1},      {true, 100, 20, 18},   {true, 100, 21, 19},
      {true, 100, 128, 380},  {true, 100, 192, 998}, {true, 100, 193, 1011},
      {true, 100, 194, 1024}, {true, 50, 255, 377},  {true, 1, 255, 2},
      {true, 8, 255, 18},  // L exactly 8: the linear branch
      {true, 8, 246, 18},  // L 7.72: 17.51 by L / 902.3, rounded up
      {false, 100, 255, 2040}, {false, 50, 255, 1016}, {false, 100, 1, 8},
      // Set on the framebuffer itself, brightness outside 1..100 takes the
      // nearest step instead of reading outside the tables.
      {true, 0, 255, 2}, {true, 250, 255, 2047}, {false, 250, 255, 2040},
  };
  // One frame serves all cases: with the default 11 PWM bits each SetPixel rewrites all planes of
  // the pixel, so nothing of the previous case remains.
  Frame f(16, 32);
  for (const Case &c : cases) {
    f->set_luminance_correct(c.luminance);
    f->SetBrightness(c.brightness);
    f->SetPixel(1, 2, c.value, 0, c.value);
    EXPECT_EQ(f.Channel(1, 2, 'R'), c.expected)
        << "luminance " << c.luminance << " brightness " << c.brightness
        << " value " << int(c.value);
    EXPECT_EQ(f.Channel(1, 2, 'G'), 0);
    EXPECT_EQ(f.Channel(1, 2, 'B'), c.expected);
  }
}

// Colour tables are built on first use of a setting; frames drawn from two
// threads at once, each through settings the other uses too, get the same
// bits as when drawn alone.
TEST(Framebuffer, FirstUseOfSettingsFromTwoThreads) {
  auto draw = [](Frame *f) {
    // Brightness runs 1, 4, 7 up to 100, and odd values switch luminance correction on, so both
    // kinds of table are needed in turn.
    for (int b = 1; b <= 100; b += 3) {
      (*f)->SetBrightness(b);
      (*f)->set_luminance_correct(b % 2);
      for (int x = 0; x < 32; ++x) (*f)->SetPixel(x, b % 16, x * 8, b, 255 - x);
    }
  };
  // Each thread has a frame and map of its own; what they share is the colour tables.
  Frame alone(16, 32), first(16, 32), second(16, 32);
  std::thread a(draw, &first), b(draw, &second);
  a.join();
  b.join();
  // Drawn only after both threads are done. Drawing it earlier would build the tables they are
  // meant to build at the same time.
  draw(&alone);
  EXPECT_EQ(first.Snapshot(), alone.Snapshot());
  EXPECT_EQ(second.Snapshot(), alone.Snapshot());
}

// Where the CPU writes a pixel's eleven planes with wide vectors, the tests
// above check that path; the portable one (every other CPU, and fewer
// planes) must leave every word as it does. Widths with a plane stride
// fixed at compile time and others, chains, settings, inversion and
// pixels off the map.
TEST(Framebuffer, WideAndPortablePixelWritesAgree) {
  const struct {
    int rows, columns, parallel;
  } geometries[] = {{16, 32, 1},  {64, 64, 1},  {32, 96, 2}, {64, 128, 1},
                    {32, 192, 3}, {16, 256, 2}, {16, 40, 1}};
  const struct {
    bool luminance, inverse;
    int brightness;
  } settings[] = {{true, false, 100},
                  {false, false, 100},
                  {true, true, 37},
                  {false, true, 1}};
  // The map as the frame made it (the wide path then reads no designator),
  // or changed after: mirrored (each pixel's words move), or one pixel's
  // pins swapped (its words stay).
  const struct {
    const char *name;
    void (*change)(PixelDesignatorMap *map);
  } maps[] = {{"plain", [](PixelDesignatorMap *) {}},
              {"mirrored",
               [](PixelDesignatorMap *map) {
                 for (int y = 0; y < map->height(); ++y) {
                   // Only the left half is walked, since going the full width would swap every
                   // pair back again.
                   for (int x = 0; x < map->width() / 2; ++x) {
                     std::swap(*map->get(x, y),
                               *map->get(map->width() - 1 - x, y));
                   }
                 }
               }},
              {"one pixel's pins swapped", [](PixelDesignatorMap *map) {
                 // Column 3 of the last row, so the change sits in the lower half of the last
                 // chain and is missed by a check that looks only at the first rows.
                 PixelDesignator *d = map->get(3, map->height() - 1);
                 std::swap(d->r_bit, d->b_bit);
               }}};
  for (const auto &g : geometries) {
    for (const auto &c : settings) {
      for (const auto &m : maps) {
        // The sequence is not the default one, so both paths must take the green and blue pins
        // from the designators' order and not from a fixed one.
        Frame wide(g.rows, g.columns, g.parallel, "RBG", c.inverse);
        // The switch is static and takes effect when a framebuffer is constructed: it is off just
        // for the portable frame and back on before the next wide one. The portable frame stays
        // portable afterwards, as the assertion below confirms.
        Framebuffer::AllowWidePlaneWritesForTesting(false);
        Frame portable(g.rows, g.columns, g.parallel, "RBG", c.inverse);
        Framebuffer::AllowWidePlaneWritesForTesting(true);
        if (!wide->writes_pixels_wide()) {
          GTEST_SKIP() << "this CPU has no wide plane writes";
        }
        for (Frame *f : {&wide, &portable}) {
          // The same edit goes to each frame's own map, and MapChanged() has to follow it so that
          // the frame looks at the map again before drawing.
          m.change(f->map());
          (*f)->MapChanged();
          (*f)->set_luminance_correct(c.luminance);
          (*f)->SetBrightness(c.brightness);
          (*f)->Fill(90, 0, 200);
          // Starts at -1 and includes height and width themselves, which puts a border of off-map
          // pixels around the panel.
          for (int y = -1; y <= (*f)->height(); ++y) {
            for (int x = -1; x <= (*f)->width(); ++x) {
              (*f)->SetPixel(x, y, x * 7 + y, y * 5 + 3 * x, x ^ y);
            }
          }
        }
        // Without this the comparison could pass by running the wide path twice.
        ASSERT_FALSE(portable->writes_pixels_wide());
        EXPECT_EQ(wide.Snapshot(), portable.Snapshot())
            << g.columns << " x " << g.rows << ", " << g.parallel
            << " chains, luminance " << c.luminance << ", brightness "
            << c.brightness << ", inverse " << c.inverse << ", map " << m.name;
      }
    }
  }
}

// The map is plain while every pixel keeps the word and pins the frame gave
// it; any pixel moved or given other pins makes it a mapped one.
TEST(Framebuffer, KnowsWhetherItsMapIsPlain) {
  const struct {
    const char *name;
    void (*change)(PixelDesignatorMap *map);
    bool plain;
  } cases[] = {
      {"as made", [](PixelDesignatorMap *) {}, true},
      {"two pixels of the last band swapped",
       [](PixelDesignatorMap *map) {
         // Row 47 belongs to the sixth band, so the check has to look at all bands to notice the
         // swap.
         std::swap(*map->get(0, map->height() - 1),
                   *map->get(1, map->height() - 1));
       },
       false},
      {"the last pixel's blue pin another chain's",
       [](PixelDesignatorMap *map) {
         PixelDesignator *d = map->get(map->width() - 1, map->height() - 1);
         // Blue moves from pin 21, chain 2's lower half, to pin 7 of chain 0. The word stays the
         // same, so comparing words alone would not reveal it.
         d->b_bit = map->get(0, 0)->b_bit;
       },
       false},
      {"one pixel unmapped",
       [](PixelDesignatorMap *map) { map->get(5, 20)->gpio_word = -1; }, false},
  };
  for (const auto &c : cases) {
    Frame f(16, 32, 3);  // Six bands of 8 double rows.
    c.change(f.map());
    f->MapChanged();
    EXPECT_EQ(f->map_is_plain(), c.plain) << c.name;
  }
}

TEST(Framebuffer, OnePwmBitWritesOnlyTheTopPlane) {
  struct Case {
    bool luminance;
    uint8_t value;
    bool lit;
  } cases[] = {{true, 193, false}, {true, 194, true}, {false, 127, false},
               {false, 128, true}};
  for (const Case &c : cases) {
    Frame f(16, 32);
    ASSERT_TRUE(f->SetPWMBits(1));
    f->set_luminance_correct(c.luminance);
    f->SetPixel(0, 0, c.value, c.value, c.value);
    EXPECT_EQ(f.Channel(0, 0, 'R'), c.lit ? 1024 : 0) << int(c.value);
    // Planes 0..9 stay as cleared.
    for (size_t i = 0; i < f.words(); ++i) {
      // Word 320 is plane 10 of the first double row at column 0, the one word this pixel may
      // touch.
      if (i != 10 * 32) {
        EXPECT_EQ(f.word(i), 0u) << i;
      }
    }
  }
}

// With n PWM bits a full channel lights the top n planes only.
TEST(Framebuffer, EachPwmBitCountWritesItsTopPlanes) {
  // For n bits the value is 2048 - 2^(11 - n): 1024 for one bit, 1536 for two, 2047 for all
  // eleven.
  const int kFullChannel[] = {1024, 1536, 1792, 1920, 1984, 2016,
                              2032, 2040, 2044, 2046, 2047};
  for (int bits = 1; bits <= 11; ++bits) {
    Frame f(16, 32);
    ASSERT_TRUE(f->SetPWMBits(bits));
    f->SetPixel(0, 0, 255, 255, 255);
    EXPECT_EQ(f.Channel(0, 0, 'G'), kFullChannel[bits - 1]) << bits;
  }
}

// Each combination of luminance correction and inversion keeps a table of
// its own: drawing under one never colours a pixel drawn under another.
TEST(Framebuffer, EverySettingHasItsOwnColourTable) {
  struct Case {
    bool luminance, inverse;
    int full, twenty;  // 11-bit values of 255 and of 20
  } cases[] = {
      {true, false, 2047, 18},
      {false, false, 2040, 160},
      {true, true, 0, 2047 - 18},
      {false, true, 2047 - 2040, 2047 - 160},
  };
  // Inversion is fixed when a framebuffer is made, so two frames are needed, while luminance
  // correction is switched on the same frame.
  Frame plain(16, 32), inverse(16, 32, 1, "RGB", true);
  // The second round returns to each setting after the tables of all four are in use, so a table
  // overwritten by another setting would show.
  for (int round = 0; round < 2; ++round) {
    for (const Case &c : cases) {
      Frame &f = c.inverse ? inverse : plain;
      f->set_luminance_correct(c.luminance);
      f->SetPixel(0, 0, 255, 20, 0);
      EXPECT_EQ(f.Channel(0, 0, 'R'), c.full)
          << c.luminance << c.inverse << " round " << round;
      EXPECT_EQ(f.Channel(0, 0, 'G'), c.twenty)
          << c.luminance << c.inverse << " round " << round;
    }
  }
}

TEST(Framebuffer, PlanesOutsideThePwmRangeKeepTheirBits) {
  Frame f(16, 32);
  f->SetPixel(3, 3, 255, 255, 255);  // all 11 planes lit
  ASSERT_TRUE(f->SetPWMBits(4));
  f->SetPixel(3, 3, 0, 0, 0);
  // The first write left 2047 in the planes. Clearing planes 7 to 10 takes away 1920 and leaves
  // 127.
  EXPECT_EQ(f.Channel(3, 3, 'R'), 0x7f);  // planes 7..10 cleared
  EXPECT_EQ(f.Channel(3, 3, 'B'), 0x7f);
}

TEST(Framebuffer, SetPwmBitsAcceptsOneToEleven) {
  Frame f(16, 32);
  for (int bits : {0, 12, 255}) {
    // A refused count leaves the earlier setting in force, here the default of 11.
    EXPECT_FALSE(f->SetPWMBits(bits)) << bits;
    EXPECT_EQ(f->pwmbits(), 11);
  }
  for (int bits : {1, 11}) {
    EXPECT_TRUE(f->SetPWMBits(bits));
    EXPECT_EQ(f->pwmbits(), bits);
  }
}

TEST(Framebuffer, WritesOutsideTheMapChangeNothing) {
  Frame f(16, 32);
  f->SetPixel(5, 5, 10, 20, 30);
  const std::vector<gpio_bits_t> before = f.Snapshot();
  // Column 32 is the telling case: without a bounds check it would land in word 32, which is plane
  // 1 of column 0.
  for (auto xy : std::vector<std::pair<int, int>>{
           {-1, 0}, {0, -1}, {32, 0}, {0, 16}, {-100000, 100000}}) {
    f->SetPixel(xy.first, xy.second, 255, 255, 255);
  }
  // An unmapped designator is ignored too.
  f.map()->get(7, 7)->gpio_word = -1;
  // Needed after editing a designator: a frame that still takes its map for plain may write pixels
  // without reading the designators.
  f->MapChanged();
  f->SetPixel(7, 7, 255, 255, 255);
  EXPECT_EQ(f.Snapshot(), before);
}

TEST(Framebuffer, SetPixelsWritesARowMajorBlock) {
  Frame f(16, 32);
  Color block[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                    {255, 255, 255}, {0, 0, 0}, {255, 0, 255}};
  f->SetPixels(30, 14, 3, 2, block);  // clipped at the right edge
  EXPECT_EQ(f.Channel(30, 14, 'R'), 2047);
  EXPECT_EQ(f.Channel(31, 14, 'G'), 2047);
  EXPECT_EQ(f.Channel(30, 15, 'B'), 2047);
  // Black proves that the source advances by the block's full width of 3 for each row, even when a
  // column is clipped. Advancing by the 2 visible columns would put the white pixel here.
  EXPECT_EQ(f.Channel(31, 15, 'R'), 0);
  const std::vector<gpio_bits_t> before = f.Snapshot();
  // A width of zero or a negative height draws nothing.
  f->SetPixels(0, 0, 0, 2, block);
  f->SetPixels(0, 0, 2, -1, block);
  EXPECT_EQ(f.Snapshot(), before);
  // Clipped at the top and left edges: only the block's last pixel
  // (magenta) lands, at (0, 0).
  Frame clipped(16, 32);
  // Block column 2 and row 1 land on (0, 0), which is entry 1 * 3 + 2 = 5 of the block.
  clipped->SetPixels(-2, -1, 3, 2, block);
  EXPECT_EQ(clipped.Channel(0, 0, 'R'), 2047);
  EXPECT_EQ(clipped.Channel(0, 0, 'G'), 0);
  EXPECT_EQ(clipped.Channel(0, 0, 'B'), 2047);
  EXPECT_EQ(clipped.Channel(1, 0, 'R'), 0);
  EXPECT_EQ(clipped.Channel(0, 1, 'R'), 0);
}

TEST(Framebuffer, FillWritesTheColourOfEveryChainIntoEveryWord) {
  // One red pin for each half of each of the three chains. A fill gives all pixels the same
  // colour, so each word carries all six.
  const gpio_bits_t all_red = Bit(11) | Bit(8) | Bit(12) | Bit(19) | Bit(14) |
                              Bit(26);
  const gpio_bits_t all_blue =
      Bit(7) | Bit(10) | Bit(6) | Bit(20) | Bit(3) | Bit(21);
  struct Case {
    int rows, columns, pwm_bits;
  } cases[] = {{16, 32, 2}, {10, 32, 11}, {64, 32, 11}, {12, 40, 5}};
  for (const Case &c : cases) {
    Frame f(c.rows, c.columns, 3);
    // Has to be drawn before the PWM bits are reduced, or the lower planes would hold nothing to
    // keep.
    f->SetPixel(0, 0, 255, 255, 255);  // planes below the range keep this
    ASSERT_TRUE(f->SetPWMBits(c.pwm_bits));
    f->set_luminance_correct(false);
    f->Fill(255, 0, 128);  // direct: red 2040 (planes 3..10), blue 1024
    for (size_t i = 0; i < f.words(); ++i) {
      // Words run through the columns first, then the planes, then the double rows.
      const int plane = (i / c.columns) % 11;
      gpio_bits_t expected = 0;
      // With 2 PWM bits, planes 0 to 8 are out of range and Fill must skip them. There only the
      // white pixel's word, plane * columns in the first double row, is lit.
      if (plane < 11 - c.pwm_bits) {
        expected = i == static_cast<size_t>(plane) * c.columns
                       ? Bit(11) | Bit(27) | Bit(7)
                       : 0;
      } else {
        // 2040 has bits 3 to 10 set and 1024 only bit 10, so blue joins red in the top plane
        // alone. Green is 0 and never appears.
        expected = (plane >= 3 ? all_red : 0) | (plane == 10 ? all_blue : 0);
      }
      ASSERT_EQ(f.word(i), expected)
          << "rows " << c.rows << " columns " << c.columns << " pwm "
          << c.pwm_bits << " word " << i;
    }
  }
}

TEST(Framebuffer, ClearZeroesEveryPlane) {
  Frame f(16, 32);
  f->Fill(255, 255, 255);
  // Shows that Clear, unlike Fill, ignores the PWM range: the ten planes now out of use are zeroed
  // as well.
  f->SetPWMBits(1);
  f->Clear();
  EXPECT_EQ(f.Snapshot(), std::vector<gpio_bits_t>(f.words(), 0));
}

TEST(Framebuffer, InverseColoursLightOnLowBits) {
  Frame f(16, 32, 1, "RGB", true, "brizel_pinout");
  // Black is all colour bits set, in every plane.
  const gpio_bits_t colour_bits =
      Bit(11) | Bit(27) | Bit(7) | Bit(21) | Bit(19) | Bit(10);
  // A new inverse frame is already black without a call to Clear. This mapping has a single chain,
  // hence six pins.
  EXPECT_EQ(f.Snapshot(), std::vector<gpio_bits_t>(f.words(), colour_bits));
  f->SetPixel(0, 0, 255, 0, 20);
  EXPECT_EQ(f.Channel(0, 0, 'R'), 0);
  EXPECT_EQ(f.Channel(0, 0, 'G'), 2047);
  // 20 maps to 18 as usual and the bits are then flipped, giving 2029.
  EXPECT_EQ(f.Channel(0, 0, 'B'), ~18 & 2047);
}

TEST(Framebuffer, SerializedBytesAreTheBitPlanes) {
  Frame a(64, 128), b(64, 128);
  const char *data;
  size_t len;
  a->Serialize(&data, &len);
  EXPECT_EQ(len, 32u * 11 * 128 * 4);
  // Serialize hands out the frame's own buffer and no copy, so the pointer is good only as long as
  // the frame lives.
  EXPECT_EQ(static_cast<const void *>(data), a->bitplane_buffer());

  // Drawn after Serialize, yet the bytes read through data below include it.
  a->SetPixel(100, 50, 1, 2, 3);
  EXPECT_TRUE(b->Deserialize(data, len));
  EXPECT_EQ(b.Snapshot(), a.Snapshot());

  const std::vector<gpio_bits_t> kept = b.Snapshot();
  // Makes the source differ from b, so that a wrongly accepted length would change b's words.
  a->Fill(9, 9, 9);
  EXPECT_FALSE(b->Deserialize(data, len - 1));
  EXPECT_FALSE(b->Deserialize(data, len + 1));
  EXPECT_EQ(b.Snapshot(), kept);

  b->CopyFrom(a.operator->());
  EXPECT_EQ(b.Snapshot(), a.Snapshot());
  // Copying a frame onto itself must leave it as it is.
  b->CopyFrom(b.operator->());
  EXPECT_EQ(b.Snapshot(), a.Snapshot());
}

TEST(Framebuffer, CopyFromAFrameOfOtherSizeIsIgnored) {
  Frame small(16, 32), large(64, 128);
  // The source is fully lit and the target dark, so even a partial copy would be noticed.
  large->Fill(255, 255, 255);
  const std::vector<gpio_bits_t> before = small.Snapshot();
  small->CopyFrom(large.operator->());
  EXPECT_EQ(small.Snapshot(), before);
}

TEST(Framebuffer, LedSequencePositionNamesThePin) {
  struct Case {
    const char *seq;
    gpio_bits_t r, g, b;  // pins carrying red, green, blue data
  } cases[] = {
      {"RGB", Bit(11), Bit(27), Bit(7)},
      {"rgb", Bit(11), Bit(27), Bit(7)},
      {"RBG", Bit(11), Bit(7), Bit(27)},
      {"bgR", Bit(7), Bit(27), Bit(11)},
  };
  for (const Case &c : cases) {
    Frame f(16, 32, 1, c.seq);
    const PixelDesignator *d = f.map()->get(0, 0);
    EXPECT_EQ(d->r_bit, c.r) << c.seq;
    EXPECT_EQ(d->g_bit, c.g) << c.seq;
    EXPECT_EQ(d->b_bit, c.b) << c.seq;
  }
}

TEST(HardwareMapping, NamesMatchIgnoringCaseAndDefaultToRegular) {
  for (const char *name :
       std::vector<const char *>{"regular", "REGULAR", "Regular", "", NULL}) {
    Framebuffer::InitHardwareMapping(name);
    ASSERT_NE(Framebuffer::hardware_mapping(), nullptr);
    // Compares addresses: an empty or NULL name selects the first entry of the table itself.
    EXPECT_EQ(Framebuffer::hardware_mapping(), &matrix_hardware_mappings[0])
        << (name ? name : "(null)");
  }
  Framebuffer::InitHardwareMapping("Brizel_Pinout");
  EXPECT_STREQ(Framebuffer::hardware_mapping()->name, "brizel_pinout");
}

TEST(HardwareMapping, ParallelChainsAreCountedOnFirstSelection) {
  struct Case {
    const char *name;
    int chains;
  } cases[] = {{"regular", 3},     {"brizel_pinout", 1},
               {"adafruit-hat2", 1}, {"adafruit-hat-pwm", 1},
               {"regular-pi1", 1}, {"classic", 3},
               {"classic-pi1", 1}};
  for (const Case &c : cases) {
    Framebuffer::InitHardwareMapping(c.name);
    // The count is read only after the mapping has been selected.
    EXPECT_EQ(Framebuffer::hardware_mapping()->max_parallel_chains, c.chains)
        << c.name;
  }
}

using FramebufferDeathTest = ::testing::Test;

// The name begins two known mappings but equals none, so a prefix is not enough. googletest runs
// suites named with DeathTest at the end before the others, which puts these child processes ahead
// of the test that starts threads.
TEST_F(FramebufferDeathTest, UnknownMappingListsTheKnownOnes) {
  EXPECT_DEATH(Framebuffer::InitHardwareMapping("adafruit-hat"),
               "There is no hardware mapping named 'adafruit-hat'.\n"
               "Available: 'regular', 'brizel_pinout', 'adafruit-hat2', "
               "'adafruit-hat-pwm', 'regular-pi1', 'classic', 'classic-pi1'\n");
}

TEST_F(FramebufferDeathTest, SequenceWithoutAColourLetter) {
  EXPECT_DEATH(Frame(16, 32, 1, "RRB"),
               "LED sequence 'RRB' does not contain any 'G'.");
}

TEST_F(FramebufferDeathTest, MoreParallelChainsThanTheMappingHas) {
  // The limit belongs to the mapping: two chains fit "regular" but not this one. The message also
  // changes between "chain" and "chains".
  EXPECT_DEATH(Frame(16, 32, 2, "RGB", false, "brizel_pinout"),
               "The brizel_pinout GPIO mapping only supports 1 parallel "
               "chain, but 2 was requested.");
  EXPECT_DEATH(Frame(16, 32, 4), "The regular GPIO mapping only supports 3 "
                                 "parallel chains, but 4 was requested.");
}

TEST_F(FramebufferDeathTest, BrokenInvariantsAreFatal) {
  struct Case {
    int rows, parallel;
    const char *assertion;
  } cases[] = {
      {2, 1, "rows_ >=4 && rows_ <= 64 && rows_ % 2 == 0"},
      {66, 1, "rows_ >=4 && rows_ <= 64 && rows_ % 2 == 0"},
      {15, 1, "rows_ >=4 && rows_ <= 64 && rows_ % 2 == 0"},
      {16, 0, "parallel >= 1 && parallel <= 6"},
  };
  for (const Case &c : cases) {
    EXPECT_DEATH(Frame(c.rows, 32, c.parallel),
                 std::string("Assertion `") + c.assertion + "' failed")
        << c.rows << " " << c.parallel;
  }
  // The frames above selected their mapping in child processes, which leaves this process
  // untouched. The bare constructor below selects none, so it is done here.
  Framebuffer::InitHardwareMapping("regular");
  EXPECT_DEATH(Framebuffer(16, 32, 1, 0, "RGB", false, nullptr),
               "Assertion `shared_mapper_ != NULL' failed");
}

TEST_F(FramebufferDeathTest, AMappingMustBeSelectedFirst) {
  // A fresh process, where no mapping has been selected yet.
  UseFreshProcessDeathTests();
  PixelDesignatorMap *map = NULL;
  // Calls the constructor directly because Frame would select a mapping first. The other arguments
  // are valid, which leaves the missing mapping as the only reason to abort.
  EXPECT_DEATH(Framebuffer(16, 32, 1, 0, "RGB", false, &map),
               "Assertion `hardware_mapping_ != NULL' failed");
}

}  // namespace
}  // namespace internal
}  // namespace rgb_matrix
