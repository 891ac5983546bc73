/*
 * Prints a text between the escape sequence for its colour name and a reset, so later output is
 * not coloured, and flushes each line at once.
 */
#include "console-log.h"

#include <iostream>

namespace air_net_display {

void log(const std::string &colour, const std::string &text) {
  const char *sequence = "\x1b[37m";
  if (colour == "BLUE") {
    sequence = "\x1b[34m";
  } else if (colour == "GREEN") {
    sequence = "\x1b[32m";
  } else if (colour == "YELLOW") {
    sequence = "\x1b[33m";
  } else if (colour == "RED") {
    sequence = "\x1b[31m";
  }
  std::cout << sequence << text << "\x1b[0m" << std::endl;
}

}  // namespace air_net_display
