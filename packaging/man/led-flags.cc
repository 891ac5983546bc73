// What the LED matrix library's flag parser takes, for the check of the
// manual pages:
//   led-flags help          the flags' help text, with the library's defaults
//   led-flags accepts FLAG  exit 0 when the parser knows FLAG (--led-NAME),
//                           given alone or with a value (=1)
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "led-matrix.h"

namespace {

// Whether the parser calls `argument` unknown ("... unknown. Typo?").
bool CalledUnknown(const std::string &argument) {
  std::string program = "led-flags", copy = argument;
  char *args[] = {&program[0], &copy[0], nullptr};
  int argc = 2;
  char **argv = args;
  FILE *said = tmpfile();
  fflush(stderr);
  const int saved = dup(2);
  if (said == nullptr || saved < 0 || dup2(fileno(said), 2) < 0) return true;
  rgb_matrix::RGBMatrix::Options options;
  rgb_matrix::RuntimeOptions runtime;
  rgb_matrix::ParseOptionsFromFlags(&argc, &argv, &options, &runtime, true);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  char text[4096] = {};
  const ssize_t got = pread(fileno(said), text, sizeof(text) - 1, 0);
  fclose(said);
  return got > 0 && strstr(text, "Typo?") != nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "help") == 0) {
    rgb_matrix::PrintMatrixFlags(stdout, rgb_matrix::RGBMatrix::Options(),
                                 rgb_matrix::RuntimeOptions());
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "accepts") == 0) {
    const std::string flag = argv[2];
    return CalledUnknown(flag) && CalledUnknown(flag + "=1") ? 1 : 0;
  }
  fprintf(stderr, "usage: led-flags help | led-flags accepts --led-NAME\n");
  return 2;
}
