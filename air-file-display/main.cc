// air-file-display: the station dashboard fed from two text files.
#include "file-display.h"

int main(int argc, char **argv) {
  return air_file_display::FileDisplayMain(argc, argv);
}
