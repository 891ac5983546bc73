/* The reference picture for the Python package's tests, drawn through the
 * C interface: a 128 x 64 matrix (drop of root off, so it can run in the
 * test's process tree as root) that shows one image from a raw RGB file.
 *
 * Usage: c-reference IMAGE.rgb WIDTH HEIGHT X Y. Prints "drawn" once the
 * image is on the panel and keeps it there until its standard input ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "led-matrix-c.h"

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s IMAGE.rgb WIDTH HEIGHT X Y\n", argv[0]);
    return 2;
  }
  const int width = atoi(argv[2]), height = atoi(argv[3]);
  const size_t size = (size_t)width * height * 3;
  unsigned char *image = malloc(size + 1);
  FILE *in = fopen(argv[1], "rb");
  if (image == NULL || in == NULL || fread(image, 1, size + 1, in) != size) {
    fprintf(stderr, "%s: not %zu bytes\n", argv[1], size);
    return 1;
  }
  fclose(in);

  struct RGBLedMatrixOptions options;
  memset(&options, 0, sizeof(options));
  options.rows = 64;
  options.cols = 128;
  struct RGBLedRuntimeOptions runtime;
  memset(&runtime, 0, sizeof(runtime));
  runtime.drop_privileges = -1;
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options_and_rt_options(&options, &runtime);
  if (matrix == NULL) return 1;
  set_image(led_matrix_get_canvas(matrix), atoi(argv[4]), atoi(argv[5]),
            image, size, width, height, 0);
  printf("drawn\n");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  led_matrix_delete(matrix);
  free(image);
  return 0;
}
