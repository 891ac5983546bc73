// Helpers of the tests of what the emulated board writes: a scratch folder,
// reading a PNG back, a small panel and what it shows, and a fixture with
// things another local user planted.
#ifndef RGBMATRIX_TESTS_OUTPUT_FIXTURES_H
#define RGBMATRIX_TESTS_OUTPUT_FIXTURES_H

#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/child-process.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline bool ReadPng(const std::string &path, Png *png) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  png_infop info = png_create_info_struct(p);
  bool ok = false;
  if (setjmp(png_jmpbuf(p)) == 0) {
    png_init_io(p, f);
    png_read_info(p, info);
    png->width = png_get_image_width(p, info);
    png->height = png_get_image_height(p, info);
    ok = png_get_color_type(p, info) == PNG_COLOR_TYPE_RGB &&
         png_get_bit_depth(p, info) == 8;
    png->rgb.resize(size_t(png->width) * png->height * 3);
    for (int y = 0; ok && y < png->height; ++y)
      png_read_row(p, &png->rgb[size_t(y) * png->width * 3], nullptr);
  } else {
    ok = false;  // A damaged or half-written file.
  }
  png_destroy_read_struct(&p, &info, nullptr);
  fclose(f);
  return ok;
}

inline RGBMatrix::Options SmallOptions() {
  RGBMatrix::Options o;
  o.rows = 16;
  o.pwm_bits = 1;  // Lit channels are 255.
  return o;
}

// Red on the top half, blue below.
inline void DrawHalves(Canvas *c) {
  for (int y = 0; y < c->height(); ++y)
    for (int x = 0; x < c->width(); ++x)
      c->SetPixel(x, y, y < 8 ? 255 : 0, 0, y < 8 ? 0 : 255);
}

// Where another local user may plant things: a folder of the user nobody,
// with a root-only file elsewhere that a root program must not overwrite.
class PlantedOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || getpwnam("nobody") == nullptr)
      GTEST_SKIP() << "needs root and the user nobody";
    const passwd *nobody = getpwnam("nobody");
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    shared_ = dir_.path() + "/shared";
    ASSERT_EQ(mkdir(shared_.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    victim_ = dir_.path() + "/root-only";
    std::ofstream(victim_) << kSecret;
    ASSERT_EQ(chmod(victim_.c_str(), 0600), 0);
  }
  std::string Victim() const { return ReadFile(victim_); }

  static constexpr const char *kSecret = "root's own\n";
  TempDir dir_;
  std::string shared_, victim_;
};

}  // namespace testing_support

#endif  // RGBMATRIX_TESTS_OUTPUT_FIXTURES_H
