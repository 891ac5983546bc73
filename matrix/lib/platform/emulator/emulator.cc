// Entry points of the emulated board: selection, start-up from the
// settings (or from a test, StartBoard) and what the platform asks of it.
#include "emulator/emulator.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "emulator/access-record.h"
#include "emulator/board-root.h"
#include "emulator/emulated-board.h"
#include "emulator/emulated-peripherals.h"
#include "emulator/settings.h"
#include "hardware-mapping.h"
#include "pi-family.h"
#include "pi5-family.h"
#include "system-files.h"
#include "timers.h"

namespace rgb_matrix {
namespace internal {

namespace emulator {

namespace {
struct Process {
  std::once_flag started;
  std::atomic<bool> api_selected{false};
  std::string api_settings;
  bool valid = false;
  std::string root;
  bool own_root = false;
  pid_t root_owner = 0;
};

Process &State() {
  static Process *const state = new Process;  // Lives past exit handlers.
  return *state;
}

EmulatedPeripherals *Board() {
  return g_running_board.load(std::memory_order_acquire);
}

// Every entry of the tree becomes the user's; links are changed as links.
void HandOver(const std::string &root, uid_t uid, gid_t gid) {
  static uid_t to_uid;
  static gid_t to_gid;
  to_uid = uid;
  to_gid = gid;
  nftw(root.c_str(),
       [](const char *path, const struct stat *, int, struct FTW *) {
         if (lchown(path, to_uid, to_gid) != 0) {
         }
         return 0;
       },
       16, FTW_PHYS);
}

void AtExit() {
  if (EmulatedPeripherals *b = Board()) b->Finish();
  Process &p = State();
  // A daemon's child outlives the process that made the root and takes it.
  if (p.own_root && (p.root_owner == getpid() || ProcessEnded(p.root_owner)))
    RemoveTree(p.root);
}

bool MakeRoot(const Settings &settings, std::string *root,
              std::string *error) {
  if (!settings.root.empty()) {
    struct stat st;
    if (stat(settings.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      *error = "RGB_MATRIX_EMULATOR: root=" + settings.root +
               " is not a directory";
      return false;
    }
    std::string kernel_dir;
    if (IsHostSystemRoot(settings.root, &kernel_dir)) {
      *error = "RGB_MATRIX_EMULATOR: root=" + settings.root + " refused: " +
               kernel_dir +
               " is the kernel's own, and start-up tuning would change the "
               "host's settings; give a directory made for the board";
      return false;
    }
    *root = settings.root;
    return true;
  }
  const char *tmp = getenv("TMPDIR");
  const std::string tmp_dir = tmp && *tmp ? tmp : "/tmp";
  RemoveRootsOfEndedProcesses(tmp_dir);
  std::string pattern = tmp_dir + "/" + kPrivateRootPrefix +
                        std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) {
    *error = "RGB_MATRIX_EMULATOR: can't make a board root at " + pattern;
    return false;
  }
  *root = pattern;
  // Locked before the root is filled, and left open for the process's life;
  // forked children share the lock.
  const int lock = open((pattern + "/" + kRootLockName).c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    *error = "RGB_MATRIX_EMULATOR: " + pattern + "/" + kRootLockName + ": " +
             strerror(errno);
    if (lock >= 0) close(lock);
    RemoveTree(pattern);
    return false;
  }
  if (!MakeBoardRoot(pattern, settings.board, error)) {
    *error = "RGB_MATRIX_EMULATOR: " + *error;
    close(lock);
    RemoveTree(pattern);
    return false;
  }
  return true;
}

void StartUp() {
  Process &p = State();
  const char *env = getenv("RGB_MATRIX_EMULATOR");
  const std::string text =
      p.api_selected.load() ? p.api_settings : (env ? env : "");
  Settings settings;
  std::string error;
  if (!ParseSettings(text, &settings, &error) ||
      !MakeRoot(settings, &p.root, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  p.own_root = settings.root.empty();
  p.root_owner = getpid();
  EmulatedPeripherals *b = new EmulatedPeripherals(settings);
  if (!b->OpenOutputs(&error)) {
    fprintf(stderr, "%s\n", error.c_str());
    delete b;
    if (p.own_root) RemoveTree(p.root);
    return;
  }
  p.valid = true;
  g_running_board.store(b, std::memory_order_release);
  atexit(AtExit);
}

bool EnsureStarted() {
  Process &p = State();
  std::call_once(p.started, StartUp);
  return p.valid;
}

// Start-up tuning must write into the board's root, never the host's: a
// board started after a test set a root of its own, or after the real
// board was chosen, does not get it.
bool SystemFilesOnBoard() {
  const std::string &root = State().root;
  const std::string in_use = SystemRoot();
  if (in_use == root) return true;
  fprintf(stderr,
          "Emulated board: the system files are read from '%s', not from "
          "the board's root %s.\n",
          in_use.c_str(), root.c_str());
  return false;
}
}  // namespace

bool Selected() {
  static const bool from_environment = getenv("RGB_MATRIX_EMULATOR") != nullptr;
  return from_environment || State().api_selected.load();
}

namespace {
class EmulatedBoardPlatform : public Platform {
 public:
  // The Pi 1-4 blocks, the model as board= says, or the Pi 5's RP1 window.
  BoardFamily &Family() override {
    const bool rp1 = Selected() && EnsureStarted() && Board()->rp1();
    return rp1 ? Pi5Family() : PiFamily();
  }

  uint32_t *MapBlock(off_t block_offset) override {
    if (!Selected() || !EnsureStarted()) return nullptr;
    uint32_t *block = Board()->Block(block_offset);
    if (!block) {
      fprintf(stderr, "Emulated board: no peripheral block at offset 0x%lx\n",
              static_cast<long>(block_offset));
    }
    return block;
  }

  // Sleeping and busy-waiting advance virtual time by exactly this much
  // (and cost no real time): nothing to allow for, so waits sleep instead
  // of polling emulated registers.
  void Sleep(long nanos) override {
    if (EmulatedPeripherals *b = Board()) b->Advance(nanos);
  }
  int SleepJitterMicroseconds() override { return 0; }

  // Virtual time (the Pi 5's generic timer is read without a register
  // access).
  uint64_t MonotonicNanos() override {
    EmulatedPeripherals *b = Board();
    return b ? b->Now() : Platform::MonotonicNanos();
  }

  void BusyWaitUntil(uint32_t start_us, uint32_t duration_us) override {
    const uint32_t elapsed = GetMicrosecondCounter() - start_us;
    // Straight to the board: Sleep's long is 32 bits on 32-bit ARM, where
    // a wait of more than 2.1 s would not fit.
    EmulatedPeripherals *b = Board();
    if (b && elapsed < duration_us) b->Advance(int64_t{duration_us - elapsed} * 1000);
  }

  // The emulated board paces itself and shares the machine with other
  // programs.
  bool RefreshThreadMayUseRealtime() override { return false; }

  // Every access reaches the board (and a test's record).
  RegisterObserver *Observer() override { return &emulator::Observer(); }

  std::string DefaultSystemRoot() override {
    if (!Selected()) return "";
    return EnsureStarted() ? State().root : kNoSystemRoot;
  }

  // The virtual panel takes its wiring, size and - unless rowaddr= chose
  // one - its row address scheme from here. The first description wins.
  void DescribePanel(const HardwareMapping &mapping, int rows, int columns,
                     int parallel, int row_address_type) override {
    if (!Selected() || !EnsureStarted()) return;
    PanelWiring wiring;
    wiring.mapping = mapping;
    wiring.rows = rows;
    wiring.columns = columns;
    wiring.parallel = parallel;
    wiring.row_address_type = row_address_type;
    wiring.chip = PanelChip::kPlain;  // The board's settings choose the chip.
    Board()->AttachPanel(wiring);
  }

  // The virtual panel takes what was lit since the last refresh as a
  // refresh; pictures and pacing follow.
  void EndOfRefresh() override {
    if (EmulatedPeripherals *b = Board()) b->EndRefresh();
  }

  // A picture file written meanwhile would be made as root and renamed as
  // the user (who may not, and could not remove it either); the private
  // root becomes the user's, who removes it at exit.
  void GivingUpRoot(uid_t uid, gid_t gid) override {
    EmulatedPeripherals *b = Board();
    if (!b) return;
    b->HoldPictures();
    Process &p = State();
    if (p.own_root && p.root_owner == getpid()) HandOver(p.root, uid, gid);
  }
  void GaveUpRoot() override {
    if (EmulatedPeripherals *b = Board()) b->ReleasePictures();
  }
};
}  // namespace

Platform &EmulatedPlatform() {
  static Platform *const platform = new EmulatedBoardPlatform;  // Outlives exit.
  return *platform;
}

bool StartBoard(const std::string &settings) {
  Process &p = State();
  if (Board() || p.api_selected.exchange(true)) {
    fprintf(stderr, "Emulated board: one board per process, already started\n");
    return false;
  }
  p.api_settings = settings;
  return EnsureStarted() && SystemFilesOnBoard();
}

std::string BoardRoot() { return Board() ? State().root : ""; }

}  // namespace emulator

}  // namespace internal
}  // namespace rgb_matrix
