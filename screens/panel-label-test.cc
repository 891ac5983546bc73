/*
 * Shows four command-line texts in a two-by-two grid on the LED panel for a fixed time, then
 * clears it. PanelLabelTestMain creates the matrix first, because that step takes the library's
 * flags out of argv, and only then counts the values and loads the fonts. DrawPanelLabels does the
 * drawing and needs nothing but a canvas, so it also works without a panel.
 */
#include "panel-label-test.h"

#include <stdio.h>
#include <unistd.h>

#include "screen-style.h"
#include "station-options.h"
#include "stop-signal.h"

namespace panel_label_test {

namespace {
constexpr int kHoldSeconds = 30;
}  // namespace

void DrawPanelLabels(rgb_matrix::Canvas *canvas, const rgb_matrix::Font &small,
                     const rgb_matrix::Font &large,
                     const char *const values[4]) {
  using station::kBlack;
  // With baselines 7 and 14 the label sits on 6, the value on 6 + 14 = 20 and the status on 6 + 20
  // + 4 = 30; the lower band adds 32 to each.
  const int label_y = small.baseline() - 1;
  const int value_y = label_y + large.baseline();
  const int status_y = label_y + value_y + 4;
  struct Quadrant {
    int x, band;
    const char *label, *status;
  };
  static const Quadrant kQuadrants[4] = {{0, 0, "PM10 µg/m³", "PLOUF"},
                                         {64, 0, "PM2.5 µg/m³", "DEGRADE"},
                                         {0, 32, "PM2.5 µg/m³", "DEGRADE"},
                                         {64, 32, "CO₂ ppm", "DEGRADE"}};
  for (int i = 0; i < 4; ++i) {
    const Quadrant &q = kQuadrants[i];
    rgb_matrix::DrawText(canvas, small, q.x, label_y + q.band,
                         station::kCyan, &kBlack, q.label, 0);
    rgb_matrix::DrawText(canvas, large, q.x, value_y + q.band,
                         station::kWhite, &kBlack, values[i], 0);
    rgb_matrix::DrawText(canvas, small, q.x, status_y + q.band,
                         station::kYellow, &kBlack, q.status, 0);
  }
}

int PanelLabelTestMain(int argc, char **argv) {
  // No stop handlers: a stop signal ends it at once. A closed stdout (the
  // refresh-rate lines) does not.
  station::IgnoreClosedOutput();
  rgb_matrix::RGBMatrix::Options options = station::StationMatrixOptions();
  options.show_refresh_rate = true;
  // Takes the PWM depth of default-built options instead of the station's. This comes before
  // CreateFromFlags, so a flag can still override it.
  options.pwm_bits = rgb_matrix::RGBMatrix::Options().pwm_bits;
  rgb_matrix::RGBMatrix *matrix =
      rgb_matrix::RGBMatrix::CreateFromFlags(&argc, &argv, &options);
  if (matrix == nullptr) return 1;
  int exit_code = 0;
  rgb_matrix::Font small, large;
  // The library's flags are gone by now, so the program name and four values make 5.
  if (argc < 5) {
    // Four values are needed; fewer are never read past the argument list.
    fprintf(stderr,
            "Usage: %s [--led-* flags] <PM10> <PM2.5 top> <PM2.5 bottom> "
            "<CO2>\n",
            argc > 0 && argv[0] ? argv[0] : "panel-label-test");
    exit_code = 1;
  } else if (!station::LoadStationFonts(&small, &large)) {
    exit_code = 1;
  } else {
    const char *const values[4] = {argv[1], argv[2], argv[3], argv[4]};
    DrawPanelLabels(matrix, small, large, values);
    sleep(kHoldSeconds);
  }
  // Reached after bad arguments and missing fonts too, so the matrix is released on those paths as
  // well.
  matrix->Clear();
  delete matrix;
  return exit_code;
}

}  // namespace panel_label_test
