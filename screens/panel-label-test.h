// panel-label-test: the four-quadrant dashboard layout with values from the
// command line and fixed status words, for 30 seconds.
#ifndef SCREENS_PANEL_LABEL_TEST_H
#define SCREENS_PANEL_LABEL_TEST_H

#include "canvas.h"
#include "graphics.h"

namespace panel_label_test {

// Draws the labels, the four values (PM10, PM2.5 top; PM2.5, CO2 bottom)
// and the fixed status words.
void DrawPanelLabels(rgb_matrix::Canvas *canvas, const rgb_matrix::Font &small,
                     const rgb_matrix::Font &large,
                     const char *const values[4]);

// The program: --led-* flags first, then the four value texts.
int PanelLabelTestMain(int argc, char **argv);

}  // namespace panel_label_test

#endif  // SCREENS_PANEL_LABEL_TEST_H
