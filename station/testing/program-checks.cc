/*
 * Holds the checks that drive a running program from outside: send a signal, wait for the end,
 * then read the panel picture it left. The closed-stdout check first waits for a lit panel and
 * ends with the same clean-stop check. A failed ASSERT returns only from the helper it stands in,
 * so the calling test goes on.
 */
#include "testing/program-checks.h"

#include <Magick++.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <regex>
#include <thread>

#include "testing/panel-picture.h"

namespace testing_support {

namespace {
// The panel pictures are read with GraphicsMagick.
const bool kMagickReady = (Magick::InitializeMagick(nullptr), true);
}  // namespace

testing_support::MemoryCanvas OnOnePwmBit(
    const testing_support::MemoryCanvas &drawn) {
  testing_support::MemoryCanvas lit(drawn.width(), drawn.height());
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      rgb_matrix::Color c = drawn.At(x, y);
      // Only an exact 255 stays lit: (255, 165, 0) becomes (255, 0, 0).
      lit.SetPixel(x, y, c.r == 255 ? 255 : 0, c.g == 255 ? 255 : 0,
                   c.b == 255 ? 255 : 0);
    }
  }
  return lit;
}

std::string RegexEscaped(const std::string &text) {
  // "$&" stands for the matched character, so "12.5" becomes "12\.5".
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&");
}

void ExpectCleanStop(testing_support::ProgramRun *run,
                     const std::string &png_path, int signal_number) {
  ASSERT_TRUE(kMagickReady);
  const auto sent = std::chrono::steady_clock::now();
  run->Signal(signal_number);
  // Waits longer than the 1.5 s allowed below, so that a slow stop is reported as slow rather than
  // as no stop at all.
  ASSERT_TRUE(run->WaitForExit(5000));
  EXPECT_EQ(0, run->term_signal()) << "killed by " << strsignal(run->term_signal());
  EXPECT_LT(std::chrono::steady_clock::now() - sent,
            std::chrono::milliseconds(1500));
  EXPECT_TRUE(run->exited());
  EXPECT_EQ(0, run->exit_code()) << run->Stderr();
  testing_support::MemoryCanvas panel(0, 0);
  // Read only after the exit, when the program can no longer change the picture.
  ASSERT_TRUE(testing_support::ReadPanelPicture(png_path, &panel));
  EXPECT_TRUE(panel.IsBlack()) << "the panel is dark after the stop";
}

void ExpectCleanStopOnSigterm(testing_support::ProgramRun *run,
                              const std::string &png_path) {
  ExpectCleanStop(run, png_path, SIGTERM);
}

void ExpectRunsWithClosedStdout(testing_support::ProgramRun *run,
                                const std::string &png_path) {
  ASSERT_TRUE(kMagickReady);
  // Without having seen the panel lit, the dark panel checked at the end would prove nothing.
  const bool lit = WaitUntil(
      [&] {
        testing_support::MemoryCanvas panel(0, 0);
        return ReadPanelPicture(png_path, &panel) && !panel.IsBlack();
      },
      10000);
  EXPECT_TRUE(lit) << "the panel never lit";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(run->running())
      << "ended (signal " << run->term_signal() << ", exit code "
      << run->exit_code() << "): " << run->Stderr();
  ExpectCleanStop(run, png_path, SIGTERM);
}

}  // namespace testing_support
