/*
 * Starts a program as a child process with a chosen environment and stdout, and follows it by
 * polling. The constructor spawns it, running() collects its end, and the exit getters have an
 * answer only after that. Output goes to files that the Stdout and Stderr methods read afresh at
 * each call, so a test can watch them while the program runs. EmulatedStation supplies the root
 * directory and emulator settings for such runs, and WaitUntil is the polling loop behind the
 * waits.
 */
#include "testing/program-run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace testing_support {

namespace {

// The cross build's CTest emulator (qemu with its sysroot), separated by ';',
// comes first on the command line when there is one.
std::vector<std::string> Runner() {
  std::vector<std::string> runner;
#ifdef PROGRAM_TEST_RUNNER
  std::stringstream list(PROGRAM_TEST_RUNNER);
  std::string item;
  while (std::getline(list, item, ';')) {
    // Drops empty items, so a doubled ';' does not become an empty argument.
    if (!item.empty()) runner.push_back(item);
  }
#endif
  return runner;
}

std::string VariableName(const std::string &entry) {
  // For an entry without '=', find gives npos and the whole entry is returned.
  return entry.substr(0, entry.find('='));
}

}  // namespace

bool MakeStationRoot(const std::string &root) {
  const char *build = getenv("STATION_BUILD_DIR");
  if (build == nullptr) return false;
  const std::string fonts = root + "/matrix/fonts";
  // Joined by &&, so a failed step makes the status non-zero and the result false.
  const std::string command = "mkdir -p '" + fonts + "' && cp '" + build +
                              "/matrix/fonts/6x9.bdf' '" + build +
                              "/matrix/fonts/9x18B.bdf' '" + fonts + "/'";
  return system(command.c_str()) == 0;
}

void OpenToAll(const std::string &dir) {
  // Capital X adds execute permission to directories, and to files only if they already have it
  // for someone.
  const std::string command = "chmod -R a+rwX '" + dir + "'";
  if (system(command.c_str()) != 0)
    fprintf(stderr, "chmod of %s failed\n", dir.c_str());
}

ProgramRun::ProgramRun(const std::string &binary,
                       const std::vector<std::string> &args,
                       const std::vector<std::string> &env,
                       const std::string &output_dir, StdoutKind out)
    : stdout_path_(output_dir + "/stdout"),
      stderr_path_(output_dir + "/stderr") {
  // The runner must come first, because argv[0] is what gets spawned; without one that is the
  // binary itself.
  std::vector<std::string> argv_strings = Runner();
  argv_strings.push_back(binary);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings;
  for (char **e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string &mine : env) {
      // The inherited entry is left out, so that the name occurs once; with two entries the
      // program could pick up the old value.
      if (VariableName(mine) == VariableName(*e)) replaced = true;
    }
    // A test's own emulator settings never leak into a program run.
    if (!replaced && VariableName(*e) != "RGB_MATRIX_EMULATOR") {
      env_strings.push_back(*e);
    }
  }
  env_strings.insert(env_strings.end(), env.begin(), env.end());

  std::vector<char *> argv, envp;
  // These pointers lead into the strings, so both string vectors must be complete by now: growing
  // one could move its strings and leave the pointers dangling.
  for (std::string &s : argv_strings) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  for (std::string &s : env_strings) envp.push_back(&s[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int pipe_fds[2] = {-1, -1};
  // O_CLOEXEC keeps the original pipe ends out of the child. If the child inherited the read end,
  // its pipe would still have a reader and writes would not fail with EPIPE. The copy that dup2
  // puts on descriptor 1 does not carry the flag. If no pipe can be made, stdout goes to the file.
  if (out != kStdoutFile && pipe2(pipe_fds, O_CLOEXEC) == 0) {
    if (out == kStdoutClosed) {
      // Without a reader from the start: the program's first line meets it.
      close(pipe_fds[0]);
    } else {
      // A reader that never reads, and a pipe that is full after a page.
      stalled_reader_ = pipe_fds[0];
      fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
    }
    pipe_fds[0] = -1;
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                   envp.data()) == 0) {
    pid_ = pid;
  } else {
    perror("posix_spawn");
  }
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the write end; the parent has no use for this one.
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
}

ProgramRun::~ProgramRun() {
  if (stalled_reader_ >= 0) close(stalled_reader_);
  if (pid_ <= 0 || reaped_) return;
  // Kills a program that a test left running, then waits so that no zombie remains.
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
}

void ProgramRun::Signal(int signal_number) {
  // After reaping, the system may give the same pid to another process, so nothing is sent.
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

bool ProgramRun::running() {
  if (pid_ <= 0 || reaped_) return false;
  // waitpid returns 0 while the child runs and its pid once, when it has ended. That one success
  // fills status_, and reaped_ records it because a later call could not collect the child again.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

bool ProgramRun::WaitForExit(int timeout_ms) {
  // Polling running() also reaps the child, so exit_code() and term_signal() can be read as soon
  // as this returns true.
  return WaitUntil([this] { return !running(); }, timeout_ms);
}

bool ProgramRun::exited() const { return reaped_ && WIFEXITED(status_); }
int ProgramRun::exit_code() const {
  // -1 covers both a program still running and one killed by a signal.
  return exited() ? WEXITSTATUS(status_) : -1;
}
int ProgramRun::term_signal() const {
  return (reaped_ && WIFSIGNALED(status_)) ? WTERMSIG(status_) : 0;
}

std::string ProgramRun::Stdout() const { return ReadFile(stdout_path_); }
std::string ProgramRun::Stderr() const { return ReadFile(stderr_path_); }

bool ProgramRun::WaitForStdout(const std::string &text, int timeout_ms) const {
  // Searches all the output so far, so text written before the call counts too.
  return WaitUntil([&] { return Stdout().find(text) != std::string::npos; },
                   timeout_ms);
}

std::vector<long> ProgramRun::MsUntilStdout(
    const std::vector<std::string> &texts, int timeout_ms) const {
  const auto start = std::chrono::steady_clock::now();
  std::vector<long> arrivals(texts.size(), -1);
  // Both persist between polls, so the texts must appear in the given order. For {"one", "two"} in
  // "one two", the first match is at 0, from becomes 3, and "two" is found at 4. A text that never
  // comes keeps its -1, and so do those after it.
  size_t next = 0, from = 0;
  WaitUntil(
      [&] {
        const std::string out = Stdout();
        for (; next < texts.size(); ++next) {
          const size_t at = out.find(texts[next], from);
          if (at == std::string::npos) return false;
          from = at + texts[next].size();
          // The time at which the poll saw the text, not when it was written; texts found in the
          // same read get nearly equal times.
          arrivals[next] = static_cast<long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count());
        }
        return true;
      },
      timeout_ms);
  return arrivals;
}

EmulatedStation::EmulatedStation(bool with_fonts) : root_(dir_.File("root")) {
  if (with_fonts) {
    if (!MakeStationRoot(root_))
      fprintf(stderr, "no fonts in the build tree\n");
  } else {
    mkdir(root_.c_str(), 0755);
  }
}

std::unique_ptr<ProgramRun> EmulatedStation::Start(
    const std::string &binary, const std::vector<std::string> &args,
    const std::string &emulator_settings, StdoutKind out) const {
  // The comma is added only after given settings: "a=1" leads to "a=1,png=..." and an empty string
  // to "png=..." alone.
  const std::string settings =
      emulator_settings.empty() ? "" : emulator_settings + ",";
  // Runs of one station share the output directory, so a second Start truncates the stderr file of
  // the first.
  return std::make_unique<ProgramRun>(
      binary, args,
      std::vector<std::string>{
          "RGB_MATRIX_EMULATOR=" + settings + "png=" + png(),
          "BRIZEL_STATION_ROOT=" + root_},
      dir_.path(), out);
}

bool WaitUntil(const std::function<bool()> &condition, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    // Checked only after a failed test, so a timeout of 0 still tries the condition once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace testing_support
