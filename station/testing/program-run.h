// Runs a station program binary on the emulated board for the end-to-end
// tests: its own environment, its output in files, signals and exit status.
#ifndef STATION_TESTING_PROGRAM_RUN_H
#define STATION_TESTING_PROGRAM_RUN_H

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp-dir.h"

namespace testing_support {

// Makes `root` a station root holding the two station fonts of the build.
// False when the build's fonts are not there.
bool MakeStationRoot(const std::string &root);

// Lets the user "daemon" (what the programs drop to) read and write the
// directory and everything below it.
void OpenToAll(const std::string &dir);

// Where a program's standard output goes.
enum StdoutKind {
  kStdoutFile,     // A file of the run's (Stdout()).
  kStdoutClosed,   // A pipe without a reader (a closed terminal or reader).
  kStdoutStalled,  // A small pipe whose reader never reads.
};

class ProgramRun {
 public:
  // Starts `binary` with `args` (argv[1] on); `env` entries NAME=VALUE are
  // added to the test's environment, replacing variables of the same name.
  // stdout and stderr go to files in `output_dir`, or stdout as `out` says.
  ProgramRun(const std::string &binary, const std::vector<std::string> &args,
             const std::vector<std::string> &env, const std::string &output_dir,
             StdoutKind out = kStdoutFile);
  ~ProgramRun();  // Kills the program if it still runs.
  ProgramRun(const ProgramRun &) = delete;
  ProgramRun &operator=(const ProgramRun &) = delete;

  bool started() const { return pid_ > 0; }
  void Signal(int signal_number);
  // Waits for the end up to timeout_ms; false if it still runs.
  bool WaitForExit(int timeout_ms);
  bool running();
  // Valid after WaitForExit: the wait status.
  bool exited() const;
  int exit_code() const;
  int term_signal() const;

  std::string Stdout() const;
  std::string Stderr() const;
  // Polls stdout until it contains `text`.
  bool WaitForStdout(const std::string &text, int timeout_ms) const;
  // Polls stdout (every 50 ms) until it holds each of `texts` in turn,
  // each after the one before: the milliseconds from the call until each
  // came, -1 for those that did not come within timeout_ms of the call.
  std::vector<long> MsUntilStdout(const std::vector<std::string> &texts,
                                  int timeout_ms) const;

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  std::string stdout_path_, stderr_path_;
  int stalled_reader_ = -1;
};

// A scratch station root (with the build's fonts when asked) and a panel
// picture, for starting programs on the emulated board.
class EmulatedStation {
 public:
  explicit EmulatedStation(bool with_fonts = true);
  const std::string &root() const { return root_; }
  std::string png() const { return dir_.File("panel.png"); }
  std::string File(const std::string &name) const { return dir_.File(name); }
  // `emulator_settings` come before the png= setting of this station.
  std::unique_ptr<ProgramRun> Start(
      const std::string &binary, const std::vector<std::string> &args,
      const std::string &emulator_settings = "panel=fm6126a",
      StdoutKind out = kStdoutFile) const;

 private:
  TempDir dir_;
  std::string root_;
};

// Polls `condition` every 50 ms until it holds or timeout_ms passed.
bool WaitUntil(const std::function<bool()> &condition, int timeout_ms);

}  // namespace testing_support

#endif  // STATION_TESTING_PROGRAM_RUN_H
