// The emulated board as a test's fixture, made in one line:
//   testing_support::TestBoard board;                                  // pi3, plain
//   testing_support::TestBoard board("panel=fm6126a", testing_support::TestBoard::kPng);
// It starts the process's board (settings as in RGB_MATRIX_EMULATOR) on a
// private root of its own, writes its picture and trace, when asked, into a
// folder of its own, and removes both when the process ends. A record of
// the register stores is a testing_support::StoreRecord beside it.
//
// One board per process: a test that needs a board of its own runs in a
// forked child (OnOwnBoard) or in a test program of its own.
#ifndef RGBMATRIX_TESTING_TEST_BOARD_H
#define RGBMATRIX_TESTING_TEST_BOARD_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "emulator/emulated-board.h"
#include "testing/temp-dir.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

class TestBoard {
 public:
  enum Outputs { kNoOutputs = 0, kPng = 1, kVcd = 2 };

  // refresh=0 unless the settings say otherwise: tests wait for refreshes,
  // not for the pacing of a dashboard.
  explicit TestBoard(const std::string &settings = "", int outputs = kNoOutputs) {
    const bool paced = ("," + settings).find(",refresh=") != std::string::npos;
    std::string all = paced ? settings : "refresh=0";
    if (!paced && !settings.empty()) all += "," + settings;
    if (outputs != kNoOutputs) {
      // Made before the board starts, so that it is removed at exit after
      // the board's own exit handler has written the last picture.
      if (OutputFolder().empty()) return;
      if (outputs & kPng) all += ",png=" + png();
      if (outputs & kVcd) all += ",vcd=" + vcd();
    }
    ok_ = internal::emulator::StartBoard(all);
  }
  TestBoard(const TestBoard &) = delete;
  TestBoard &operator=(const TestBoard &) = delete;

  // Whether the board runs (else StartBoard said why on stderr).
  bool ok() const { return ok_; }
  std::string root() const { return internal::emulator::BoardRoot(); }
  std::string png() const { return OutputFolder() + "/panel.png"; }
  std::string vcd() const { return OutputFolder() + "/trace.vcd"; }

 private:
  static const std::string &OutputFolder() {
    static const TempDir folder;
    return folder.path();
  }
  bool ok_ = false;
};

// Runs `check` in a forked child on a board of its own; the test fails
// unless the board starts and `check` returns true. The child's complaints
// go to stderr and show in the failure.
inline void OnOwnBoard(const std::string &settings,
                       const std::function<bool(TestBoard &)> &check,
                       int outputs = TestBoard::kNoOutputs) {
  EXPECT_EXIT(
      {
        TestBoard board(settings, outputs);
        exit(board.ok() && check(board) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace testing_support

#endif  // RGBMATRIX_TESTING_TEST_BOARD_H
