// Checks shared by the end-to-end tests of both dashboards on the emulated
// board.
#ifndef STATION_TESTING_PROGRAM_CHECKS_H
#define STATION_TESTING_PROGRAM_CHECKS_H

#include <string>

#include "memory-canvas.h"
#include "program-run.h"

namespace station_testing {

// What the station's panel shows of a drawn picture: with one PWM bit and
// luminance correction only full channels light, so orange shows red and
// greys stay dark.
station_testing::MemoryCanvas OnOnePwmBit(
    const station_testing::MemoryCanvas &drawn);

// `text` as a regular expression that matches exactly it.
std::string RegexEscaped(const std::string &text);

// Sends `signal_number` (SIGTERM, or SIGINT or SIGHUP) to the waiting
// program: it ends within about a second with exit code 0 and leaves the
// panel dark.
void ExpectCleanStop(station_testing::ProgramRun *run,
                     const std::string &png_path, int signal_number);
void ExpectCleanStopOnSigterm(station_testing::ProgramRun *run,
                              const std::string &png_path);

// A program started with a closed stdout lights its panel and is still
// running a second later (writing to stdout does not kill it); SIGTERM then
// stops it cleanly.
void ExpectRunsWithClosedStdout(station_testing::ProgramRun *run,
                                const std::string &png_path);

}  // namespace station_testing

#endif  // STATION_TESTING_PROGRAM_CHECKS_H
