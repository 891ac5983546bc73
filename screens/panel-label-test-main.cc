// panel-label-test: checks the panel, its wiring and the fonts with the
// dashboard layout and four values from the command line.
#include "panel-label-test.h"

int main(int argc, char **argv) {
  return panel_label_test::PanelLabelTestMain(argc, argv);
}
