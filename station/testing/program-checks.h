// Checks shared by the end-to-end tests of both dashboards on the emulated
// board.
#ifndef STATION_TESTING_PROGRAM_CHECKS_H
#define STATION_TESTING_PROGRAM_CHECKS_H

#include <string>

#include "testing/memory-canvas.h"
#include "testing/program-run.h"

namespace testing_support {

// What the station's panel shows of a drawn picture: with one PWM bit and
// luminance correction only full channels light, so orange shows red and
// greys stay dark.
testing_support::MemoryCanvas OnOnePwmBit(
    const testing_support::MemoryCanvas &drawn);

// `text` as a regular expression that matches exactly it.
std::string RegexEscaped(const std::string &text);

// Sends `signal_number` (SIGTERM, or SIGINT or SIGHUP) to the waiting
// program: it ends within about a second with exit code 0 and leaves the
// panel dark.
void ExpectCleanStop(testing_support::ProgramRun *run,
                     const std::string &png_path, int signal_number);
void ExpectCleanStopOnSigterm(testing_support::ProgramRun *run,
                              const std::string &png_path);

// A program started with a closed stdout lights its panel and is still
// running a second later (writing to stdout does not kill it); SIGTERM then
// stops it cleanly.
void ExpectRunsWithClosedStdout(testing_support::ProgramRun *run,
                                const std::string &png_path);

}  // namespace testing_support

#endif  // STATION_TESTING_PROGRAM_CHECKS_H
