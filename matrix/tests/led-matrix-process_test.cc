// Creating a matrix where it cannot be made: refusing the GPIO off a
// Raspberry Pi or without /dev/mem, and the re-validation in the
// implementation. Each runs in a child process.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "emulator/board-root.h"
#include "led-matrix-impl.h"
#include "led-matrix.h"
#include "system-files.h"
#include "testing/fresh-process-death-test.h"
#include "testing/small-panel.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

using testing_support::SmallPanel;
using testing_support::TempDir;
using testing_support::UseFreshProcessDeathTests;

using RGBMatrixDeathTest = ::testing::Test;

TEST_F(RGBMatrixDeathTest, NoGpioOffARaspberryPi) {
  // A fresh process, so that the board is detected from an empty root:
  // no revision, no register mapping.
  UseFreshProcessDeathTests();
  EXPECT_EXIT(
      {
        unsetenv("RGB_MATRIX_EMULATOR");
        bool refused;
        {
          const TempDir no_board;
          if (no_board.path().empty()) _exit(2);
          internal::SetSystemRoot(no_board.path());
          RuntimeOptions r;
          r.drop_privileges = 0;
          refused = RGBMatrix::CreateFromOptions(SmallPanel(), r) == NULL;
        }
        _exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      // The reason ends the messages: no advice to prepend sudo.
      "\nThis machine is not identified as a Raspberry Pi [^\n]*\n"
      "To show the panel on the emulated board instead, set the environment "
      "variable RGB_MATRIX_EMULATOR \\(for example RGB_MATRIX_EMULATOR=1\\)"
      "\\.\n$");
}

// On a Raspberry Pi (a root with a Pi's revision and no /dev/mem): a user
// without root is told to prepend sudo; root is told what failed.
TEST_F(RGBMatrixDeathTest, PiWithoutDevMemSaysWhyByUser) {
  UseFreshProcessDeathTests();
  const bool as_root = geteuid() == 0 && getpwnam("nobody") != nullptr;
  const struct {
    bool drop_to_nobody;
    const char *messages;
  } cases[] = {
      {true, "^Must run as root to be able to access /dev/mem\nPrepend 'sudo' to "
             "the command\n$"},
      {false, "^/[^\n]*/station-test-[^/]*/dev/mem: No such file or directory\n$"},
  };
  for (const auto &c : cases) {
    if (c.drop_to_nobody && !as_root) continue;
    if (!c.drop_to_nobody && geteuid() != 0) continue;
    EXPECT_EXIT(
        {
          unsetenv("RGB_MATRIX_EMULATOR");
          const TempDir *const scratch = new TempDir;
          const std::string dir = scratch->path();
          std::string error;
          if (dir.empty() || chmod(dir.c_str(), 0755) != 0 ||
              !internal::emulator::MakeBoardRoot(dir, "pi3", &error))
            _exit(2);
          // The check runs in a child, which may become nobody; this
          // process keeps root to remove the Pi's root after it.
          const pid_t check = fork();
          if (check != 0) {
            int status = 0;
            const bool waited = check > 0 && waitpid(check, &status, 0) == check;
            delete scratch;
            if (!waited) _exit(4);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
          }
          if (c.drop_to_nobody) {
            const struct passwd *nobody = getpwnam("nobody");
            if (setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
                setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
              _exit(3);
          }
          internal::SetSystemRoot(dir);
          RuntimeOptions r;
          r.drop_privileges = 0;
          RGBMatrix *m = RGBMatrix::CreateFromOptions(SmallPanel(), r);
          _exit(m == NULL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), c.messages);
  }
  if (!as_root) GTEST_SKIP() << "the case without root needs root and nobody";
}

TEST_F(RGBMatrixDeathTest, ImplRevalidatesItsOptions) {
  RGBMatrix::Options bad = SmallPanel();
  bad.rows = 7;
  EXPECT_DEATH(RGBMatrix::Impl(NULL, bad),
               "Invalid number or rows per panel(.|\n)*"
               "Assertion `params_.Validate\\(NULL\\)' failed");
}

}  // namespace
}  // namespace rgb_matrix
