/*
 * Looks pixel mappers up by name, chain, parallel and parameter, then checks where they send
 * visible pixels on the matrix and what they print when they refuse. Most tests share one path:
 * Find() captures stderr around the lookup, MapWholeCanvas() runs the mapper over a whole canvas,
 * and MapPoint() pins single points whose values can be worked out by hand. The registry belongs
 * to the process and hands out shared objects that keep their last parameter, so a new lookup can
 * change a mapper another pointer already refers to. The last test swaps a registered mapper and
 * has to put it back.
 */
#include "pixel-mapper.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/mapping-geometry.h"

namespace rgb_matrix {
namespace {

using testing_support::MappedGeometry;
using testing_support::MapPoint;
using testing_support::MapWholeCanvas;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Column first, then row. A pair brings the comparison and printing that EXPECT_EQ uses.
typedef std::pair<int, int> Point;

// Looks a mapper up and returns what it printed on stderr.
const PixelMapper *Find(const char *name, int chain, int parallel,
                        const char *param, std::string *messages) {
  // gtest allows one stderr capture at a time, so Find() must not be called between a test's own
  // CaptureStderr() and GetCapturedStderr().
  CaptureStderr();
  const PixelMapper *mapper = FindPixelMapper(name, chain, parallel, param);
  *messages = GetCapturedStderr();
  return mapper;
}

TEST(PixelMapperRegistry, BuiltInsInNameOrder) {
  // The comparison is exact, spelling included, so a mapper added, or a replacement left
  // registered by another test, fails here.
  EXPECT_EQ(
      GetAvailablePixelMappers(),
      (std::vector<std::string>{"Mirror", "Rotate", "U-mapper", "V-mapper"}));
}

TEST(PixelMapperRegistry, NamesAreFoundIgnoringCase) {
  std::string messages;
  const PixelMapper *canonical = Find("Rotate", 1, 1, "180", &messages);
  ASSERT_NE(canonical, nullptr);
  for (const char *name : {"rotate", "ROTATE", "RoTaTe"}) {
    // Pointer equality shows that each spelling reaches the same object, not an equal copy.
    EXPECT_EQ(Find(name, 1, 1, "180", &messages), canonical) << name;
    EXPECT_EQ(messages, "");
  }
  // Half a turn on a 10 x 5 canvas sends (0, 0) to (10 - 1, 5 - 1) = (9, 4).
  EXPECT_EQ(MapPoint(*canonical, 10, 5, 0, 0), Point(9, 4));
}

TEST(PixelMapperRegistry, UnknownNameIsReportedAsGiven) {
  std::string messages;
  EXPECT_EQ(Find("Twist", 1, 1, NULL, &messages), nullptr);
  EXPECT_EQ(messages, "Twist: no such mapper\n");
  EXPECT_EQ(Find("", 1, 1, NULL, &messages), nullptr);
  EXPECT_EQ(messages, ": no such mapper\n");
}

TEST(PixelMapperRegistryDeathTest, NullMapperIsFatal) {
  // The call runs in a child process, so the registry of the test process is untouched.
  EXPECT_DEATH(RegisterPixelMapper(NULL), "mapper != NULL");
}

TEST(RotateMapper, EveryAngleTurnsTheWholeCanvas) {
  struct Case {
    const char *param;
    int visible_width, visible_height;
    Point origin;  // Where visible (0, 0) lands on a 128 x 64 matrix.
    Point corner;  // Where visible (1, 0) lands.
  };
  // Two neighbouring points fix the direction of the turn, which the origin alone would not. At 90
  // degrees, visible (0, 0) and (1, 0) land on (127, 0) and (127, 1): a visible row runs down the
  // last matrix column. Angles wrap around: 450 acts as 90, -90 as 270 and -720 as 0.
  const Case kCases[] = {
      {NULL, 128, 64, {0, 0}, {1, 0}},
      {"", 128, 64, {0, 0}, {1, 0}},
      {"0", 128, 64, {0, 0}, {1, 0}},
      {"90", 64, 128, {127, 0}, {127, 1}},
      {"180", 128, 64, {127, 63}, {126, 63}},
      {"270", 64, 128, {0, 63}, {0, 62}},
      {"-90", 64, 128, {0, 63}, {0, 62}},
      {"450", 64, 128, {127, 0}, {127, 1}},
      {"-720", 128, 64, {0, 0}, {1, 0}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.param == NULL ? "(none)" : c.param);
    std::string messages;
    const PixelMapper *rotate = Find("Rotate", 1, 1, c.param, &messages);
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(messages, "");
    const MappedGeometry g = MapWholeCanvas(*rotate, 128, 64);
    ASSERT_TRUE(g.accepted);
    EXPECT_EQ(g.visible_width, c.visible_width);
    EXPECT_EQ(g.visible_height, c.visible_height);
    // Visible and matrix areas are equal, 8192 pixels at each angle, so no point outside and no
    // collision together mean that every matrix pixel is hit exactly once.
    EXPECT_EQ(g.outside, 0);
    EXPECT_EQ(g.collisions, 0);
    EXPECT_EQ(MapPoint(*rotate, 128, 64, 0, 0), c.origin);
    EXPECT_EQ(MapPoint(*rotate, 128, 64, 1, 0), c.corner);
  }
}

TEST(RotateMapper, RejectsBadAngles) {
  struct Case {
    const char *param;
    const char *message;
  };
  // The whole string has to be a number: "9x" and "90 " fail on their last character. 45 parses,
  // and is refused for its value with a different message.
  const Case kCases[] = {
      {"45", "Rotation needs to be multiple of 90 degrees\n"},
      {"9x", "Invalid rotate parameter '9x'\n"},
      {"ninety", "Invalid rotate parameter 'ninety'\n"},
      {"90 ", "Invalid rotate parameter '90 '\n"},
  };
  for (const Case &c : kCases) {
    std::string messages;
    EXPECT_EQ(Find("Rotate", 1, 1, c.param, &messages), nullptr) << c.param;
    EXPECT_EQ(messages, c.message);
  }
}

TEST(MirrorMapper, HorizontalAndVertical) {
  struct Case {
    const char *param;
    const char *message;
    Point origin;  // Where visible (0, 0) lands on a 64 x 32 matrix.
  };
  // Without a parameter the mirror is horizontal: column 0 goes to 64 - 1 = 63. Vertical sends row
  // 0 to 32 - 1 = 31. A longer word draws a message but is still accepted, its first letter
  // deciding.
  const Case kCases[] = {
      {NULL, "", {63, 0}},
      {"", "", {63, 0}},
      {"H", "", {63, 0}},
      {"h", "", {63, 0}},
      {"V", "", {0, 31}},
      {"v", "", {0, 31}},
      {"Vertical",
       "Mirror parameter should be a single character:'V' or 'H'\n",
       {0, 31}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.param == NULL ? "(none)" : c.param);
    std::string messages;
    const PixelMapper *mirror = Find("Mirror", 1, 1, c.param, &messages);
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(messages, c.message);
    const MappedGeometry g = MapWholeCanvas(*mirror, 64, 32);
    EXPECT_EQ(g.visible_width, 64);
    EXPECT_EQ(g.visible_height, 32);
    EXPECT_EQ(g.outside + g.collisions, 0);
    EXPECT_EQ(MapPoint(*mirror, 64, 32, 0, 0), c.origin);
  }
}

TEST(MirrorMapper, OtherLetterIsRejectedAndKeepsTheSetting) {
  std::string messages;
  const PixelMapper *mirror = Find("Mirror", 1, 1, "V", &messages);
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(Find("Mirror", 1, 1, "x", &messages), nullptr);
  EXPECT_EQ(messages, "Mirror parameter should be either 'V' or 'H'\n");
  // The length message does not end the lookup. The letter is judged next and refused, hence both
  // messages in this order.
  EXPECT_EQ(Find("Mirror", 1, 1, "xy", &messages), nullptr);
  EXPECT_EQ(messages,
            "Mirror parameter should be a single character:'V' or 'H'\n"
            "Mirror parameter should be either 'V' or 'H'\n");
  // The pointer comes from the first lookup. Its vertical setting has survived both refusals.
  EXPECT_EQ(MapPoint(*mirror, 64, 32, 0, 0), Point(0, 31));
}

TEST(UMapper, ChainMustBeEvenAndAtLeastTwo) {
  struct Case {
    int chain;
    const char *message;  // NULL: accepted.
  };
  // A chain of 1 is odd too, but gets the message about the minimum, so that check has to come
  // before the one for divisibility.
  const Case kCases[] = {
      {1, "U-mapper: need at least --led-chain=4 for useful folding\n"},
      {2, NULL},
      {3, "U-mapper: Chain (--led-chain) needs to be divisible by two\n"},
      {4, NULL},
      {5, "U-mapper: Chain (--led-chain) needs to be divisible by two\n"},
      {6, NULL},
  };
  for (const Case &c : kCases) {
    std::string messages;
    const PixelMapper *u = Find("U-mapper", c.chain, 1, NULL, &messages);
    EXPECT_EQ(u != nullptr, c.message == NULL) << c.chain;
    EXPECT_EQ(messages, c.message == NULL ? "" : c.message);
  }
}

// Chain of four 64 x 32 panels folded into two rows of two.
TEST(UMapper, FoldsTheChainInTheMiddle) {
  std::string messages;
  const PixelMapper *u = Find("U-mapper", 4, 1, NULL, &messages);
  ASSERT_NE(u, nullptr);
  const MappedGeometry g = MapWholeCanvas(*u, 256, 32);
  ASSERT_TRUE(g.accepted);
  EXPECT_EQ(g.visible_width, 128);
  EXPECT_EQ(g.visible_height, 64);
  EXPECT_EQ(g.outside, 0);
  EXPECT_EQ(g.collisions, 0);
  // The upper visible half is the second half of the chain, upright: x goes to x + 128. The lower
  // half is the first half turned by 180 degrees: (x, y) goes to (127 - x, 63 - y), so (0, 32)
  // lands on (127, 31) and (127, 63) on (0, 0).
  EXPECT_EQ(MapPoint(*u, 256, 32, 0, 0), Point(128, 0));
  EXPECT_EQ(MapPoint(*u, 256, 32, 0, 32), Point(127, 31));
  EXPECT_EQ(MapPoint(*u, 256, 32, 127, 63), Point(0, 0));
  EXPECT_EQ(MapPoint(*u, 256, 32, 127, 0), Point(255, 0));
}

TEST(UMapper, EachParallelChainIsItsOwnSlab) {
  std::string messages;
  const PixelMapper *u = Find("U-mapper", 2, 2, NULL, &messages);
  ASSERT_NE(u, nullptr);
  // Two chains of two 64 x 32 panels: a 128 x 64 matrix becomes 64 x 128.
  const MappedGeometry g = MapWholeCanvas(*u, 128, 64);
  EXPECT_EQ(g.visible_width, 64);
  EXPECT_EQ(g.visible_height, 128);
  EXPECT_EQ(g.outside + g.collisions, 0);
  // Visible row 64 starts the second slab, whose chain begins at matrix row 32. Its upright half
  // starts at column 64. Row 127 is the slab's last, turned around, and so lands on the chain's
  // first row, 32 again.
  EXPECT_EQ(MapPoint(*u, 128, 64, 0, 64), Point(64, 32));
  EXPECT_EQ(MapPoint(*u, 128, 64, 0, 127), Point(63, 32));
}

// The visible width counts whole 64-column stretches of the chain, 32
// columns each: a chain 96 columns long shows 32, not 48.
TEST(UMapper, VisibleWidthCountsWhole64ColumnStretches) {
  std::string messages;
  const PixelMapper *u = Find("U-mapper", 2, 1, NULL, &messages);
  ASSERT_NE(u, nullptr);
  int w = 0, h = 0;
  EXPECT_TRUE(u->GetSizeMapping(96, 32, &w, &h));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 64);
}

TEST(UMapper, HeightNotDivisibleByParallelIsRefused) {
  std::string messages;
  // The lookup succeeds because it knows no canvas height. The mismatch, 64 rows over 3 chains,
  // shows up when a size is mapped.
  const PixelMapper *u = Find("U-mapper", 2, 3, NULL, &messages);
  ASSERT_NE(u, nullptr);
  int w = 0, h = 0;
  CaptureStderr();
  EXPECT_FALSE(u->GetSizeMapping(128, 64, &w, &h));
  EXPECT_EQ(GetCapturedStderr(),
            "U-mapper For parallel=3 we would expect the height=64 to be "
            "divisible by 3 ??\n");
}

// Three 32 x 16 panels per chain, two chains: stacked into two columns of
// three panels each.
TEST(VMapper, StacksEachChainIntoAColumn) {
  struct Case {
    const char *param;
    Point second_row;  // Where visible (0, 16) lands: top-left of panel row 2.
  };
  // Z turns the second panel of a column by 180 degrees: its visible top-left comes from the
  // panel's far corner, (32 + 31, 15) = (63, 15), instead of (32, 0). The first and third panels
  // stay upright. An unknown letter such as "x" behaves like no parameter.
  const Case kCases[] = {
      {NULL, {32, 0}}, {"", {32, 0}},   {"x", {32, 0}},
      {"Z", {63, 15}}, {"z", {63, 15}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.param == NULL ? "(none)" : c.param);
    std::string messages;
    const PixelMapper *v = Find("V-mapper", 3, 2, c.param, &messages);
    ASSERT_NE(v, nullptr);
    const MappedGeometry g = MapWholeCanvas(*v, 96, 32);
    ASSERT_TRUE(g.accepted);
    EXPECT_EQ(g.visible_width, 64);
    EXPECT_EQ(g.visible_height, 48);
    EXPECT_EQ(g.outside, 0);
    EXPECT_EQ(g.collisions, 0);
    EXPECT_EQ(MapPoint(*v, 96, 32, 0, 0), Point(0, 0));
    // Visible column 32 begins the second chain, which starts at matrix row 16.
    EXPECT_EQ(MapPoint(*v, 96, 32, 32, 0), Point(0, 16));
    EXPECT_EQ(MapPoint(*v, 96, 32, 0, 16), c.second_row);
    EXPECT_EQ(MapPoint(*v, 96, 32, 0, 32), Point(64, 0));
  }
}

// Arguments that would make the mappers divide by zero are refused.
TEST(PixelMappers, DegenerateArrangementsAreRefused) {
  std::string messages;
  EXPECT_EQ(Find("U-mapper", 2, 0, NULL, &messages), nullptr);
  EXPECT_EQ(messages, "U-mapper: Parallel (--led-parallel) must be >= 1\n");
  EXPECT_EQ(Find("V-mapper", 0, 1, NULL, &messages), nullptr);
  EXPECT_NE(messages, "");

  const PixelMapper *v = Find("V-mapper", 2, 3, NULL, &messages);
  ASSERT_NE(v, nullptr);
  int w = 0, h = 0;
  CaptureStderr();
  // One column shared by a chain of 2 leaves panels 0 columns wide. The 48 rows would divide
  // evenly by 3.
  EXPECT_FALSE(v->GetSizeMapping(1, 48, &w, &h));
  EXPECT_EQ(GetCapturedStderr(),
            "V-mapper: a canvas of 1x48 is too small for chain=2, "
            "parallel=3\n");
  // A long chain on a narrow canvas is refused before any size is worked
  // out: 524288 rows times a chain of 32768 is past what an int holds.
  const PixelMapper *long_chain = Find("V-mapper", 32768, 1, NULL, &messages);
  ASSERT_NE(long_chain, nullptr);
  CaptureStderr();
  // 8 / 32768 is 0 columns per panel. The height would be 2^19 * 2^15 = 2^34, while a 32-bit int
  // ends at 2^31 - 1.
  EXPECT_FALSE(long_chain->GetSizeMapping(8, 524288, &w, &h));
  EXPECT_EQ(GetCapturedStderr(),
            "V-mapper: a canvas of 8x524288 is too small for chain=32768, "
            "parallel=1\n");
}

// Replaces the built-in Mirror for the duration of the test.
TEST(PixelMapperRegistryReplacement, RegisteringAnExistingNameReplacesIt) {
  // Maps each point to itself. The name in capitals shows that replacing ignores case, while the
  // list prints the new mapper's own spelling.
  class Shout : public PixelMapper {
   public:
    const char *GetName() const override { return "MIRROR"; }
    bool GetSizeMapping(int w, int h, int *vw, int *vh) const override {
      *vw = w;
      *vh = h;
      return true;
    }
    void MapVisibleToMatrix(int, int, int x, int y, int *mx,
                            int *my) const override {
      *mx = x;
      *my = y;
    }
  };
  std::string messages;
  // Fetched before the replacement, as the name no longer leads to it afterwards. The cast allows
  // it to be registered again.
  PixelMapper *built_in =
      const_cast<PixelMapper *>(Find("Mirror", 1, 1, NULL, &messages));
  ASSERT_NE(built_in, nullptr);
  static Shout shout;  // Registered mappers are never freed.
  RegisterPixelMapper(&shout);
  EXPECT_EQ(
      GetAvailablePixelMappers(),
      (std::vector<std::string>{"MIRROR", "Rotate", "U-mapper", "V-mapper"}));
  // The built-in refuses "x", so getting a mapper back shows that the parameter went to the
  // replacement.
  EXPECT_EQ(Find("mirror", 1, 1, "x", &messages), &shout);
  // Other tests in this process need the real Mirror. The checks since the swap use EXPECT, which
  // does not leave the test on failure, so this line is still reached.
  RegisterPixelMapper(built_in);
  EXPECT_EQ(Find("MIRROR", 1, 1, NULL, &messages), built_in);
}

}  // namespace
}  // namespace rgb_matrix
