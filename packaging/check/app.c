/* A C application on the installed library: fills the panel red through
 * the C interface, holds it for the given seconds (the picture is looked at
 * meanwhile), and ends cleanly. */
#include <led-matrix-c.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? atoi(argv[1]) : 1;
  struct RGBLedMatrixOptions options = {0};
  options.rows = 32;
  options.cols = 64;
  struct RGBLedMatrix *matrix = led_matrix_create_from_options(&options, NULL, NULL);
  if (matrix == NULL) return 1;
  struct LedCanvas *canvas = led_matrix_get_canvas(matrix);
  int width = 0, height = 0;
  led_canvas_get_size(canvas, &width, &height);
  led_canvas_fill(canvas, 255, 0, 0);
  sleep(seconds);
  led_matrix_delete(matrix);
  printf("c application: %dx%d\n", width, height);
  return width == 64 && height == 32 ? 0 : 1;
}
