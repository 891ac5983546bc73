// The frame painter of the boot reveal and the picture loader, on in-memory
// canvases and pictures made here with GraphicsMagick.
#include "split-reveal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <string>
#include <vector>

#include "boot-splash.h"
#include "testing/memory-canvas.h"
#include "testing/temp-dir.h"

namespace boot_splash {
namespace {

using testing_support::MemoryCanvas;
using rgb_matrix::Color;

// Every pixel of the picture tells its own row and column, so a painted
// canvas pixel shows which picture pixel it came from.
Color PictureColor(int x, int y) { return Color(y * 3 + 1, x + 1, 200); }

Magick::Image MakeTellingPicture(int width, int height) {
  Magick::Image image(Magick::Geometry(width, height), Magick::Color(0, 0, 0));
  image.type(Magick::TrueColorType);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Color c = PictureColor(x, y);
      image.pixelColor(x, y, Magick::Color(c.r * 257, c.g * 257, c.b * 257));
    }
  }
  return image;
}

// Canvas rows [first, last) show picture row (canvas row + shift).
struct RowSpan {
  int first, last, shift;
};

struct RevealCase {
  const char *name;
  int canvas_height, picture_width, picture_height;
  float progress;
  std::vector<RowSpan> shown;
};

void PrintTo(const RevealCase &c, std::ostream *os) { *os << c.name; }

class SplitRevealTest : public ::testing::TestWithParam<RevealCase> {};

TEST_P(SplitRevealTest, PaintsRevealedRowsAtTheirFinalPlace) {
  const RevealCase &c = GetParam();
  MemoryCanvas canvas(128, c.canvas_height);
  canvas.Fill(9, 9, 9);  // The painter clears what was there before.
  CopyImageToCanvasWithSplitReveal(
      MakeTellingPicture(c.picture_width, c.picture_height), &canvas,
      c.progress);
  for (int y = 0; y < c.canvas_height; ++y) {
    const RowSpan *span = nullptr;
    for (const RowSpan &s : c.shown) {
      if (y >= s.first && y < s.last) span = &s;
    }
    for (int x = 0; x < 128; ++x) {
      const Color want = (span && x < c.picture_width)
                             ? PictureColor(x, y + span->shift)
                             : Color();
      const Color got = canvas.At(x, y);
      ASSERT_TRUE(testing_support::SameColor(got, want))
          << "pixel " << x << "," << y << " is " << int(got.r) << ","
          << int(got.g) << "," << int(got.b);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SplitRevealTest,
    ::testing::Values(
        RevealCase{"FirstFrameIsBlank", 64, 128, 64, 0.0f, {}},
        RevealCase{"ThreeQuartersShows24RowsFromEachEdge",
                   64,
                   128,
                   64,
                   0.75f,
                   {{0, 24, 0}, {40, 64, 0}}},
        RevealCase{"RevealedRowsAreTruncatedNotRounded",  // 32 x 0.8 = 25.6
                   64,
                   128,
                   64,
                   0.8f,
                   {{0, 25, 0}, {39, 64, 0}}},
        RevealCase{
            "LastFrameShowsWholePicture", 64, 128, 64, 1.0f, {{0, 64, 0}}},
        RevealCase{"OddHeightLeavesMiddleRowBlack",
                   65,
                   128,
                   65,
                   1.0f,
                   {{0, 32, 0}, {33, 65, 0}}},
        RevealCase{"OddHeightThreeQuarters",
                   65,
                   128,
                   65,
                   0.75f,
                   {{0, 24, 0}, {41, 65, 0}}},
        RevealCase{
            "HalfHeightPictureStaysInTopHalf", 64, 128, 32, 1.0f, {{0, 32, 0}}},
        RevealCase{"ShortPicturePressedAgainstBottomEdge",
                   64,
                   128,
                   48,
                   1.0f,
                   {{0, 32, 0}, {48, 64, -16}}},
        RevealCase{"NarrowPictureLeavesRightColumnsBlack",
                   64,
                   40,
                   64,
                   1.0f,
                   {{0, 64, 0}}}),
    [](const ::testing::TestParamInfo<RevealCase> &info) {
      return std::string(info.param.name);
    });

struct AlphaCase {
  Magick::Quantum opacity;  // 0 is opaque.
  bool drawn;
};

// Frame i of 0..187 reveals 1 - (1 - i/187)^2 of each half.
TEST(RevealProgress, EasesOutOverTheFrames) {
  const struct {
    int frame;
    double progress;  // As a fraction worked out by hand.
  } cases[] = {
      {0, 0.0},
      {1, 1.0 - (186.0 * 186.0) / (187.0 * 187.0)},
      {17, 6069.0 / 34969.0},   // 1 - (170/187)^2
      {94, 26320.0 / 34969.0},  // 1 - (93/187)^2
      {186, 1.0 - 1.0 / (187.0 * 187.0)},
      {187, 1.0},
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(c.progress, RevealProgress(c.frame), 1e-6) << c.frame;
  }
}

TEST(SplitRevealAlpha, DrawsOnlyNearlyOpaquePixels) {
  const AlphaCase cases[] = {
      {0, true}, {255, true}, {256, false}, {65535, false}};
  Magick::Image image(Magick::Geometry(4, 2), Magick::Color(0, 0, 0));
  image.matte(true);
  for (int i = 0; i < 4; ++i) {
    // 51656 / 257 is 200.99, 25956 / 257 is 100.99 and 513 / 257 is 1.996:
    // each channel is truncated, not rounded (and divided by 257, not 256).
    image.pixelColor(i, 0, Magick::Color(51656, 25956, 513, cases[i].opacity));
    image.pixelColor(i, 1, Magick::Color(51656, 25956, 513, cases[i].opacity));
  }
  MemoryCanvas canvas(4, 2);
  CopyImageToCanvasWithSplitReveal(image, &canvas, 1.0f);
  for (int i = 0; i < 4; ++i) {
    const Color want = cases[i].drawn ? Color(200, 100, 1) : Color();
    EXPECT_TRUE(testing_support::SameColor(canvas.At(i, 0), want))
        << "opacity " << cases[i].opacity;
  }
}

class LoadImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  const testing_support::TempDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(LoadImageTest, ScalesToFitKeepingAspectRatio) {
  struct {
    int width, height, want_width, want_height;
  } const cases[] = {
      {64, 32, 128, 64},   // 2:1 fills the panel
      {32, 32, 64, 64},    // taller: all rows, less than the width
      {256, 32, 128, 16},  // wider: all columns, less than the height
  };
  for (const auto &c : cases) {
    const std::string path = dir_ + "/picture.png";
    MakeTellingPicture(c.width, c.height).write(path);
    const std::vector<Magick::Image> images =
        LoadImageAndScaleImage(path.c_str(), 128, 64);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(int(images[0].columns()), c.want_width) << c.width;
    EXPECT_EQ(int(images[0].rows()), c.want_height) << c.width;
  }
}

TEST_F(LoadImageTest, CoalescesEveryFrameOfAnAnimation) {
  // The second frame covers only a corner of the first; coalesced, it is a
  // whole picture with the first frame around the corner.
  std::vector<Magick::Image> frames;
  frames.push_back(
      Magick::Image(Magick::Geometry(16, 8), Magick::Color("red")));
  frames.push_back(
      Magick::Image(Magick::Geometry(4, 4), Magick::Color("blue")));
  frames[1].page(Magick::Geometry(4, 4, 0, 0));
  const std::string path = dir_ + "/moving.gif";
  Magick::writeImages(frames.begin(), frames.end(), path);
  const std::vector<Magick::Image> images =
      LoadImageAndScaleImage(path.c_str(), 128, 64);
  ASSERT_EQ(images.size(), 2u);
  for (const Magick::Image &image : images) {
    EXPECT_EQ(image.columns(), 128u);
    EXPECT_EQ(image.rows(), 64u);
  }
  const Magick::Color corner = images[1].pixelColor(0, 0);
  const Magick::Color outside = images[1].pixelColor(100, 50);
  EXPECT_GT(corner.blueQuantum(), 60000);
  EXPECT_GT(outside.redQuantum(), 60000);
}

TEST_F(LoadImageTest, UnreadableFilesGiveNoImages) {
  const std::string not_image = dir_ + "/notes.png";
  ASSERT_EQ(system(("echo 'not a picture' > '" + not_image + "'").c_str()), 0);
  const std::string cases[] = {not_image, dir_ + "/missing.png",
                               "/" + std::string(5000, 'x')};
  for (const std::string &path : cases) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadImageAndScaleImage(path.c_str(), 128, 64).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << path.size();
  }
}

// Only the frames needed are read: the first, shown, and a second, which
// tells that the file is animated.
TEST_F(LoadImageTest, ReadsOnlyTheFirstTwoFramesOfAnAnimation) {
  std::vector<Magick::Image> frames;
  const char *colours[] = {"red", "blue", "green", "white", "yellow"};
  for (const char *colour : colours) {
    frames.push_back(Magick::Image(Magick::Geometry(16, 8), Magick::Color(colour)));
    frames.back().animationDelay(10);
  }
  const std::string path = dir_ + "/five.gif";
  Magick::writeImages(frames.begin(), frames.end(), path);
  const std::vector<Magick::Image> images =
      LoadImageAndScaleImage(path.c_str(), 128, 64);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_GT(images[0].pixelColor(5, 5).redQuantum(), 60000);
  EXPECT_GT(images[1].pixelColor(5, 5).blueQuantum(), 60000);
}

// A picture for the panel may have 2^22 pixels (2048 x 2048), sides up to
// 16384; beyond that it is refused with a message, before its pixels take
// memory or disk.
TEST_F(LoadImageTest, PictureBeyondThePanelsLimitsIsRefused) {
  const struct {
    int width, height;
    bool loads;
  } cases[] = {{2048, 2048, true}, {2049, 2048, false}, {16384, 256, true},
               {16385, 1, false}, {1, 16385, false}, {4096, 4096, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string path = dir_ + "/big.png";
    Magick::Image(Magick::Geometry(c.width, c.height), Magick::Color("red"))
        .write(path);
    testing::internal::CaptureStderr();
    const std::vector<Magick::Image> images =
        LoadImageAndScaleImage(path.c_str(), 128, 64);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(images.size(), c.loads ? 1u : 0u);
    EXPECT_EQ(err.empty(), c.loads) << err;
    if (!c.loads) {
      EXPECT_NE(err.find("big.png"), std::string::npos) << err;
    }
  }
}

uint32_t Crc32(const std::string &bytes) {
  uint32_t crc = 0xffffffff;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

std::string BigEndian(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string PngChunk(const std::string &type, const std::string &data) {
  return BigEndian(data.size()) + type + data + BigEndian(Crc32(type + data));
}

// The header of a grey PNG of 50000 x 50000 pixels and its first rows
// (stored, uncompressed): a small file that asks for gigabytes.
std::string HugePngStart() {
  const uint32_t side = 50000;
  std::string ihdr = BigEndian(side) + BigEndian(side) + std::string("\x08\0\0\0\0", 5);
  std::string idat = "\x78\x01";
  const std::string row = std::string(1 + side, '\0');
  for (int r = 0; r < 8; ++r) {
    const uint16_t n = row.size();
    idat += '\0';  // A stored block, not the last.
    idat += {char(n), char(n >> 8), char(~n), char(~n >> 8)};
    idat += row;
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
         PngChunk("IDAT", idat);
}

TEST_F(LoadImageTest, SmallFileDeclaringAHugePictureCostsNothing) {
  const std::string path = dir_ + "/huge.png";
  std::ofstream(path, std::ios::binary) << HugePngStart();
  const std::string tmp = dir_ + "/cache";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  setenv("MAGICK_TMPDIR", tmp.c_str(), 1);  // Where a pixel cache would go.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadImageAndScaleImage(path.c_str(), 128, 64).empty());
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("MAGICK_TMPDIR");
  EXPECT_NE(err.find("huge.png"), std::string::npos) << err;
  struct rusage usage;
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1024 * 1024) << "kB at the peak";
  EXPECT_EQ(rmdir(tmp.c_str()), 0) << "a pixel cache was written to disk";
}

// A FIFO or a directory in the picture's place is refused at once.
TEST_F(LoadImageTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = dir_ + "/splash.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {fifo, dir_}) {
    EXPECT_EXIT(
        {
          alarm(10);  // Ends a load that waits for a writer.
          exit(LoadImageAndScaleImage(path.c_str(), 128, 64).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), path + ": not a regular file\n")
        << path;
  }
}

// A boot picture is read with the decoder of its format, told by its first
// bytes; every format of the list loads, whatever the file is called.
TEST_F(LoadImageTest, EveryPictureFormatLoads) {
  const std::string white(6, '\xff');
  const struct {
    const char *name, *content;  // Written by GraphicsMagick without content.
    size_t length;
  } cases[] = {
      {"picture.png", nullptr, 0},
      {"picture.gif", nullptr, 0},
      {"picture.jpg", nullptr, 0},
      {"picture.bmp", nullptr, 0},
      {"picture.webp", nullptr, 0},
      {"p1.png", "P1\n2 1\n0 0\n", 11},
      {"p2.png", "P2\n2 1\n255\n255 255\n", 19},
      {"p3.png", "P3\n2 1\n255\n255 255 255 255 255 255\n", 35},
      {"p4.png", "P4\n2 1\n\0", 8},
      {"p5.png", "P5\n2 1\n255\n\xff\xff", 13},
      {"p6.png", "P6\n2 1\n255\n\xff\xff\xff\xff\xff\xff", 17},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    if (c.content) {
      std::ofstream(path, std::ios::binary).write(c.content, c.length);
    } else {
      Magick::Image(Magick::Geometry(2, 1), Magick::Color("white")).write(path);
    }
    testing::internal::CaptureStderr();
    const std::vector<Magick::Image> images =
        LoadImageAndScaleImage(path.c_str(), 128, 64);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(images.size(), 1u) << err;
    EXPECT_EQ(images[0].columns(), 128u);
    EXPECT_GT(images[0].pixelColor(10, 10).greenQuantum(), 60000);
  }
}

// Other content is refused before any decoder sees it: some would open the
// files it names (an SVG's image, as root) or start a program (PostScript).
TEST_F(LoadImageTest, ContentOfNoPictureFormatIsRefused) {
  const std::string elsewhere = dir_ + "/elsewhere.ppm";
  std::ofstream(elsewhere, std::ios::binary)
      << "P6\n2 1\n255\n" << std::string(6, '\xff');
  const std::string cases[] = {
      "<?xml version=\"1.0\"?>\n<svg width=\"8\" height=\"8\" "
      "xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image width=\"8\" "
      "height=\"8\" xlink:href=\"" + elsewhere + "\"/></svg>\n",
      "viewbox 0 0 8 8\nimage over 0,0 8,8 '" + elsewhere + "'\n",
      "%!PS-Adobe-3.0\n1 0 0 setrgbcolor 0 0 8 8 rectfill showpage\n",
      "RIFF\x10\0\0\0WAVEfmt ",
  };
  for (const std::string &content : cases) {
    SCOPED_TRACE(content.substr(0, 20));
    const std::string path = dir_ + "/splash.png";
    std::ofstream(path, std::ios::binary) << content;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadImageAndScaleImage(path.c_str(), 128, 64).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ": not a PNG, GIF, JPEG, BMP, PNM or WebP picture\n");
  }
}

// The stop request is asked while GraphicsMagick works: once it answers
// true the load ends with no picture.
int g_stop_polls = 0;
bool StopAtOnce() { return ++g_stop_polls > 0; }

TEST_F(LoadImageTest, StopRequestedWhileLoadingEndsTheLoad) {
  for (const char *name : {"picture.png", "picture.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    MakeTellingPicture(64, 64).write(path);
    g_stop_polls = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(
        LoadImageAndScaleImage(path.c_str(), 128, 64, StopAtOnce).empty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(g_stop_polls, 1);
    EXPECT_NE(err.find(name), std::string::npos) << err;
    // Without a stop the same picture loads.
    EXPECT_EQ(
        LoadImageAndScaleImage(path.c_str(), 128, 64, [] { return false; })
            .size(),
        1u);
  }
}

}  // namespace
}  // namespace boot_splash

int main(int argc, char **argv) {
  Magick::InitializeMagick(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
