// The dashboard logic of air-file-display on in-memory canvases: rating of
// the value texts, reading the input files, and the painted screen.
#include "file-display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "expected-dashboard.h"
#include "testing/font-root.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/program-run.h"
#include "testing/recording-frames.h"
#include "testing/test-database.h"

namespace air_file_display {
namespace {

using testing_support::MemoryCanvas;
using rgb_matrix::Color;

// One text and the rating it must get. The colour is compared only when a word is expected.
struct RatingCase {
  Quantity quantity;
  const char *text;
  const char *word;  // null: no status word
  Color color;
};

void PrintTo(const RatingCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

class RateValueTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RateValueTest, RatesTheNumberTheTextBeginsWith) {
  const RatingCase &c = GetParam();
  const Status status = RateValue(c.quantity, c.text);
  if (c.word == nullptr) {
    EXPECT_EQ(status.word, nullptr) << c.text << " rated " << status.word;
    return;
  }
  ASSERT_NE(status.word, nullptr) << c.text;
  EXPECT_STREQ(status.word, c.word) << c.text;
  EXPECT_TRUE(testing_support::SameColor(status.color, c.color)) << c.text;
}

// Neighbouring values pin the limits: for PM10, 14.99 is BON and 0015, read as 15, is MOYEN; for
// CO2, 799 is BON and 800 is AERER SVP. "1e39" lies above the largest float, about 3.4e38, and
// "1e-50" below the smallest, about 1.4e-45, so neither gets a word. "inf" is a float value and
// rates in the top class.
INSTANTIATE_TEST_SUITE_P(
    Texts, RateValueTest,
    ::testing::Values(
        RatingCase{Quantity::kPm10, "14.99", "BON", kTestGreen},
        RatingCase{Quantity::kPm10, "0015", "MOYEN", kTestYellow},
        RatingCase{Quantity::kPm10, "30", "DEGRADE", kTestOrange},
        RatingCase{Quantity::kPm10, "75", "MAUVAIS", kTestRed},
        RatingCase{Quantity::kPm10, "inf", "MAUVAIS", kTestRed},
        RatingCase{Quantity::kPm10, "-1", "BON", kTestGreen},
        RatingCase{Quantity::kPm10, "12.5abc", "BON", kTestGreen},
        RatingCase{Quantity::kPm25, "10", "MOYEN", kTestYellow},
        RatingCase{Quantity::kPm25, "49.9", "DEGRADE", kTestOrange},
        RatingCase{Quantity::kPm1, "20", "DEGRADE", kTestOrange},
        RatingCase{Quantity::kPm1, "50", "MAUVAIS", kTestRed},
        RatingCase{Quantity::kCo2, "799", "BON", kTestGreen},
        RatingCase{Quantity::kCo2, "800", "AERER SVP", kTestOrange},
        RatingCase{Quantity::kCo2, "1500", "AERER VITE", kTestRed},
        // Values that rate as nothing: NaN and texts that give no float.
        RatingCase{Quantity::kPm10, "nan", nullptr, Color()},
        RatingCase{Quantity::kCo2, "NAN", nullptr, Color()},
        RatingCase{Quantity::kPm10, "abc", nullptr, Color()},
        RatingCase{Quantity::kPm10, "", nullptr, Color()},
        RatingCase{Quantity::kPm10, "1e39", nullptr, Color()},
        RatingCase{Quantity::kCo2, "-1e39", nullptr, Color()},
        RatingCase{Quantity::kPm1, "1e-50", nullptr, Color()}));

// The content of one input file and the three texts expected after the call, where "old" entries
// stand for texts that were left alone.
struct TokenCase {
  const char *content;  // null: no file
  std::vector<std::string> texts;
};

TEST(ReadTokensTest, ReplacesOnlyTheTextsWhoseTokenIsThere) {
  const std::string long_token(1000, '7');
  const TokenCase cases[] = {
      {"12.5 25 8\n", {"12.5", "25", "8"}},
      {" \n\t12.5\r\n25\n", {"12.5", "25", "old3"}},
      {"", {"old1", "old2", "old3"}},
      {"1 2 3 4 5\n", {"1", "2", "3"}},
      {"nan 0015 x9", {"nan", "0015", "x9"}},
      {long_token.c_str(), {long_token.substr(0, 256), "old2", "old3"}},
  };
  testing_support::TempDir dir;
  for (const TokenCase &c : cases) {
    const std::string path = dir.File("input.txt");
    testing_support::WriteFile(path, c.content);
    std::string a = "old1", b = "old2", d = "old3";
    std::string *const texts[3] = {&a, &b, &d};
    EXPECT_TRUE(ReadTokens(path, texts, 3));
    EXPECT_EQ(std::vector<std::string>({a, b, d}), c.texts) << c.content;
  }
  std::string kept = "kept";
  std::string *const one[1] = {&kept};
  EXPECT_FALSE(ReadTokens(dir.File("missing.txt"), one, 1));
  EXPECT_EQ(kept, "kept");
}

// Runs ReadTokens on `path` in a child, so that a read that blocks or never
// ends cannot hang the test: "blocked" when it has not ended within 5 s,
// else "refused" (false, text kept), "read" (true) or "text changed".
std::string ReadInChild(const std::string &path) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::string text = "kept";
    std::string *const one[1] = {&text};
    const bool ok = ReadTokens(path, one, 1);
    // Leaves without running the exit handlers or flushing the output buffers copied from the
    // parent, which could print test output twice. The exit code carries the result: 0 refused, 1
    // read, 2 refused but with the text changed.
    _exit(ok ? 1 : (text == "kept" ? 0 : 2));
  }
  int status = 0;
  // 500 polls with a pause of 10 ms make up the five seconds. WNOHANG lets waitpid return at once
  // while the child still runs.
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (!WIFEXITED(status)) return "crashed";
      const char *results[] = {"refused", "read", "text changed"};
      // The exit code is the index into the array, and the remainder keeps it within the three
      // entries.
      return results[WEXITSTATUS(status) % 3];
    }
    usleep(10000);
  }
  // SIGKILL cannot be caught or ignored, so the waitpid after it ends and collects the child,
  // leaving no zombie process.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return "blocked";
}

// Only a regular file is read, at once: a FIFO without a writer would block
// the open, /dev/zero never ends, a directory holds no text.
TEST(ReadTokensTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  testing_support::TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.File("fifo").c_str(), 0600));
  ASSERT_EQ(0, symlink("/dev/zero", dir.File("zero").c_str()));
  ASSERT_EQ(0, mkdir(dir.File("directory").c_str(), 0700));
  testing_support::WriteFile(dir.File("regular"), "12.5\n");
  ASSERT_EQ(0, symlink("regular", dir.File("link-to-regular").c_str()));
  const struct {
    const char *name, *expected;
  } cases[] = {
      {"fifo", "refused"},    {"zero", "refused"},
      {"directory", "refused"}, {"regular", "read"},
      {"link-to-regular", "read"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.expected, ReadInChild(dir.File(c.name))) << c.name;
  }
}

// A file is read up to 64 KiB: tokens beyond are not seen.
TEST(ReadTokensTest, ReadsOnlyTheFirst64KiB) {
  testing_support::TempDir dir;
  const std::string path = dir.File("input.txt");
  std::string a = "old1", b = "old2";
  std::string *const texts[2] = {&a, &b};
  testing_support::WriteFile(path, "7" + std::string(64 * 1024 - 2, ' ') +
                                       " 8\n");
  EXPECT_TRUE(ReadTokens(path, texts, 2));
  EXPECT_EQ("7", a);
  EXPECT_EQ("old2", b) << "the second token begins after 64 KiB";
}

class DrawScreenTest : public ::testing::Test {
 protected:
  // The station root of these tests: copies of the build tree's fonts, so
  // that a test may break one and mend it.
  static void SetUpTestSuite() {
    const char *build = getenv("STATION_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    font_root_ = new testing_support::FontRoot(build);
  }
  static void TearDownTestSuite() {
    delete font_root_;
    font_root_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(fonts_.Load()); }

  MemoryCanvas Expected(const ExpectedQuadrant (&q)[4]) {
    MemoryCanvas expected(128, 64);
    testing_support::DrawScreenTexts(fonts_, DashboardTexts(q), &expected);
    return expected;
  }

  static testing_support::FontRoot *font_root_;
  testing_support::BuildFonts fonts_;
};
testing_support::FontRoot *DrawScreenTest::font_root_ = nullptr;

TEST_F(DrawScreenTest, PaintsTextsAsReadWithTheirStatusWords) {
  const struct {
    const char *values[4];
    ExpectedQuadrant quadrants[4];
  } cases[] = {
      {{"12.5", "25", "8", "900"},
       {{"12.5", "BON", kTestGreen},
        {"25", "DEGRADE", kTestOrange},
        {"8", "BON", kTestGreen},
        {"900", "AERER SVP", kTestOrange}}},
      {{"0015", "nan", "abc", "1e39"},
       {{"0015", "MOYEN", kTestYellow},
        {"nan", "", Color()},
        {"abc", "", Color()},
        {"1e39", "", Color()}}},
  };
  for (const auto &c : cases) {
    MemoryCanvas canvas(128, 64);
    canvas.Fill(50, 50, 50);  // The whole panel is repainted.
    EXPECT_TRUE(
        draw_screen(&canvas, c.values[0], c.values[1], c.values[2], c.values[3]));
    EXPECT_EQ(testing_support::ComparePictures(Expected(c.quadrants), canvas),
              "")
        << c.values[0];
  }
}

// Each cycle's dashboard is painted off the panel and shown whole. A cycle
// whose fonts fail (missing, or opening without glyphs) shows the blank
// panel, and the next good cycle shows its dashboard.
TEST_F(DrawScreenTest, ThePanelShowsWholeDashboardsAndIsBlankWhenFontsFail) {
  const ExpectedQuadrant first[4] = {{"12.5", "BON", kTestGreen},
                                     {"25", "DEGRADE", kTestOrange},
                                     {"8", "BON", kTestGreen},
                                     {"900", "AERER SVP", kTestOrange}};
  const ExpectedQuadrant next[4] = {{"0015", "MOYEN", kTestYellow},
                                    {"nan", "", Color()},
                                    {"75", "MAUVAIS", kTestRed},
                                    {"1500", "AERER VITE", kTestRed}};
  testing_support::RecordingFrames frames;
  ASSERT_TRUE(ShowScreen(&frames, "12.5", "25", "8", "900"));
  EXPECT_EQ(testing_support::ComparePictures(Expected(first), frames.shown()),
            "");

  std::vector<testing_support::BrokenFont> faults = {
      {"missing", [](const std::string &path) { unlink(path.c_str()); }}};
  for (const testing_support::BrokenFont &b : testing_support::BrokenFonts()) {
    faults.push_back(b);
  }
  const MemoryCanvas blank(128, 64);
  size_t shown = 1;
  for (const char *file : {"6x9.bdf", "9x18B.bdf"}) {
    const std::string path = std::string(getenv("BRIZEL_STATION_ROOT")) +
                             "/matrix/fonts/" + file;
    for (const testing_support::BrokenFont &fault : faults) {
      SCOPED_TRACE(std::string(file) + " " + fault.name);
      fault.make(path);
      const testing_support::ConsoleOutput output =
          testing_support::CaptureConsole([&] {
            EXPECT_FALSE(ShowScreen(&frames, "0015", "nan", "75", "1500"));
          });
      // It says which font it could not load, and why.
      EXPECT_EQ("Error loading font!\n  font file " + path + ": " +
                    (fault.name == std::string("missing")
                         ? "No such file or directory"
                         : "not a usable font") +
                    "\n",
                output.err);
      EXPECT_EQ(++shown, frames.shown_pictures().size());
      EXPECT_EQ(testing_support::ComparePictures(blank, frames.shown()), "");
      font_root_->Restore(file);
      // The spare frame holds the dashboard before; it is repainted whole.
      ASSERT_TRUE(ShowScreen(&frames, "12.5", "25", "8", "900"));
      ++shown;
    }
  }
  ASSERT_TRUE(ShowScreen(&frames, "0015", "nan", "75", "1500"));
  EXPECT_EQ(testing_support::ComparePictures(Expected(next), frames.shown()),
            "");
  EXPECT_FALSE(frames.painted_on_panel());
}

// Which text a pixel belongs to: its colour and its quadrant.
using TextKey = std::tuple<int, int, int, bool, bool>;

std::vector<TextKey> TextOrder(const MemoryCanvas &canvas) {
  std::vector<TextKey> order;
  for (const testing_support::PixelWrite &w : canvas.writes()) {
    if (!(w.color.r || w.color.g || w.color.b)) continue;
    const TextKey key(w.color.r, w.color.g, w.color.b, w.x >= 64, w.y >= 32);
    if (order.empty() || order.back() != key) order.push_back(key);
  }
  return order;
}

// Texts that do not overlap give the same picture in any order, so the order is checked on the
// writes. The values are chosen so that value, label and status word differ in colour within each
// quadrant.
TEST_F(DrawScreenTest, DrawsLabelsAfterValuesExceptForPm25) {
  MemoryCanvas canvas(128, 64);
  draw_screen(&canvas, "12.5", "25", "8", "1600");
  const bool left = false, right = true, top = false, bottom = true;
  // Three texts for each of the four quadrants. Only at the top right does the cyan label come
  // before the white value.
  const std::vector<TextKey> want = {
      {255, 255, 255, left, top},    {0, 255, 0, left, top},
      {0, 255, 255, left, top},      {0, 255, 255, right, top},
      {255, 255, 255, right, top},   {255, 165, 0, right, top},
      {255, 255, 255, left, bottom}, {0, 255, 0, left, bottom},
      {0, 255, 255, left, bottom},   {255, 255, 255, right, bottom},
      {255, 0, 0, right, bottom},    {0, 255, 255, right, bottom},
  };
  EXPECT_EQ(TextOrder(canvas), want);
}

}  // namespace
}  // namespace air_file_display
