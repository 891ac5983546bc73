// A C++ application on the installed library: draws a line of text with
// the station's 6x9 font (path in argv[1]), holds it for argv[2] seconds
// (the picture is looked at meanwhile), and ends cleanly.
#include <graphics.h>
#include <led-matrix.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  rgb_matrix::RGBMatrix::Options options;
  options.rows = 32;
  options.cols = 64;
  rgb_matrix::RuntimeOptions runtime;
  runtime.drop_privileges = 0;
  rgb_matrix::RGBMatrix *matrix =
      rgb_matrix::RGBMatrix::CreateFromOptions(options, runtime);
  if (matrix == nullptr) return 1;
  rgb_matrix::Font font;
  if (!font.LoadFont(argv[1])) return 1;
  const int advance = rgb_matrix::DrawText(matrix, font, 1, font.baseline(),
                                           rgb_matrix::Color(0, 255, 0), "BON");
  sleep(atoi(argv[2]));
  delete matrix;
  printf("c++ application: text %d wide\n", advance);
  return advance == 18 ? 0 : 1;
}
