// Board detection from /proc/cpuinfo and the device-tree revision, each
// root in a forked child: the model is determined once per process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gpio.h"
#include "led-matrix.h"
#include "pi-board.h"
#include "system-files.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

// Returns the bytes unchanged, newlines included; a file that can't be opened gives an empty
// string.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A system root with the given files; nullptr leaves a file out.
class BoardRoot {
 public:
  // The device-tree contents come as std::string because they hold zero bytes, at which a C string
  // would end; cpuinfo is plain text.
  BoardRoot(const char *cpuinfo, const std::string *device_tree,
            const std::string *compatible = nullptr) {
    root_ = scratch_.path();
    EXPECT_FALSE(root_.empty());
    // Also creates the parent /proc, which the cpuinfo file needs, since an ofstream makes no
    // directories. The directories exist even when a file is left out, so detection meets a
    // missing file, not a missing folder.
    EXPECT_EQ(system(("mkdir -p " + root_ + "/proc/device-tree/system").c_str()),
              0);
    if (cpuinfo) std::ofstream(root_ + "/proc/cpuinfo") << cpuinfo;
    if (device_tree) {
      std::ofstream(root_ + "/proc/device-tree/system/linux,revision")
          << *device_tree;
    }
    if (compatible) {
      std::ofstream(root_ + "/proc/device-tree/compatible") << *compatible;
    }
  }
  const std::string &path() const { return root_; }

 private:
  const testing_support::TempDir scratch_;
  std::string root_;
};

// slowdown and cores start at -1, a value no test expects, so an answer that was never parsed
// can't pass for a real one.
struct Detected {
  int model = -1;
  uint32_t revision = 0;
  bool is_pi4 = false;
  int slowdown = -1;
  int cores = -1;
  std::string messages;  // stderr of the detection
};

// Detects the board of `root` in a child process.
Detected DetectIn(const std::string &root) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array; the same name
  // later serves to read and remove the log.
  char log[] = "/tmp/pi-board-stderr-XXXXXX";
  const int log_fd = mkstemp(log);
  EXPECT_GE(log_fd, 0);
  int result_pipe[2];
  EXPECT_EQ(pipe(result_pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Redirected before any detection call, so that the first message already lands in the log.
    dup2(log_fd, 2);
    // Must precede the first GetPiModel call: the model is kept for the life of the process, and a
    // root set later would come too late.
    internal::SetSystemRoot(root);
    const RaspberryPiModel model = GetPiModel();
    char line[128];
    // Five numbers of at most 11 characters, four spaces and the final zero make 60 bytes, so 128
    // can't be too short.
    const int n = snprintf(line, sizeof(line), "%d %u %d %d %d", model,
                           GetPiRevision(), GetPiModel() == PI_MODEL_4,
                           RuntimeOptions().gpio_slowdown, GetNumCores());
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which could print the test's pending output twice. The status is 0 only if the whole line
    // was written.
    _exit(write(result_pipe[1], line, n) == n ? 0 : 1);
  }
  // The parent's copy of the write end has to go, or fscanf would never see the end of the pipe.
  // The line has no newline, so its last number ends only there, and a child that dies early would
  // leave the parent waiting.
  close(result_pipe[1]);
  Detected d;
  FILE *in = fdopen(result_pipe[0], "r");
  // %d needs an int to write to, so the flag is read here and converted to bool afterwards.
  int is_pi4 = 0;
  EXPECT_EQ(fscanf(in, "%d %u %d %d %d", &d.model, &d.revision, &is_pi4,
                   &d.slowdown, &d.cores),
            5);
  fclose(in);
  d.is_pi4 = is_pi4;
  int status;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Read only after waitpid, when the child has written all its messages. ReadAll opens the log by
  // name and so starts at its beginning, whatever the offset of log_fd.
  d.messages = ReadAll(log);
  close(log_fd);
  unlink(log);
  return d;
}

// The "CPU revision" line comes before the real one, so a loose search for "revision" would pick
// up 4. The Serial line after it holds hex digits that must not be taken either.
std::string Cpuinfo(const char *revision_line) {
  return std::string(
             "processor\t: 0\nmodel name\t: ARMv7 Processor rev 4 (v7l)\n"
             "CPU revision\t: 4\n\nHardware\t: BCM2835\n") +
         revision_line + "Serial\t\t: 00000000deadbeef\nModel\t\t: test\n";
}

// The type is the two hex digits before the last: a03111 gives 0x11. The digit before them is the
// processor, which separates c04170 (4, a Pi 5) from c03170 (3, expected as PI_MODEL_3) although
// both have type 0x17.
TEST(PiBoard, ModelFromTheRevisionTypeInCpuinfo) {
  struct Case {
    const char *revision_line;
    RaspberryPiModel model;
    uint32_t revision;
  } cases[] = {
      {"Revision\t: a03111\n", PI_MODEL_4, 0xa03111},  // type 0x11
      {"Revision\t: c03130\n", PI_MODEL_4, 0xc03130},  // type 0x13
      {"Revision\t: b03140\n", PI_MODEL_4, 0xb03140},  // type 0x14
      {"Revision\t: a02082\n", PI_MODEL_3, 0xa02082},  // type 0x08
      {"Revision\t: a01041\n", PI_MODEL_2, 0xa01041},  // type 0x04
      {"Revision\t: a22120\n", PI_MODEL_2, 0xa22120},  // type 0x12
      {"Revision\t: 9000c1\n", PI_MODEL_1, 0x9000c1},  // type 0x0c
      {"Revision\t: 900093\n", PI_MODEL_1, 0x900093},  // type 0x09
      {"Revision\t: 0010\n", PI_MODEL_1, 0x10},        // old style
      {"Revision\t: 000e\n", PI_MODEL_1, 0xe},
      {"Revision\t: c04170\n", PI_MODEL_5, 0xc04170},  // BCM2712, Pi 5
      {"Revision\t: d04190\n", PI_MODEL_5, 0xd04190},  // BCM2712, Pi 500
      {"Revision\t: b04180\n", PI_MODEL_5, 0xb04180},  // BCM2712, CM5
      {"Revision\t: c03170\n", PI_MODEL_3, 0xc03170},  // type 0x17, BCM2711
      {"Revision\t: 9020f0\n", PI_MODEL_3, 0x9020f0},  // type 0x0f
  };
  for (const Case &c : cases) {
    const BoardRoot root(Cpuinfo(c.revision_line).c_str(), nullptr);
    const Detected d = DetectIn(root.path());
    EXPECT_EQ(d.model, c.model) << c.revision_line;
    EXPECT_EQ(d.revision, c.revision) << c.revision_line;
    EXPECT_EQ(d.is_pi4, c.model == PI_MODEL_4);
    EXPECT_EQ(d.slowdown, c.model == PI_MODEL_4 ? 2 : 1);
    EXPECT_EQ(d.cores, c.model == PI_MODEL_1 ? 1 : 4);
    // There is no device-tree file in these roots, so an empty log also shows that a usable
    // cpuinfo revision ends the search without trying the fallback.
    EXPECT_EQ(d.messages, "") << c.revision_line;
  }
}

// When neither source yields a revision, the expected result is PI_MODEL_3 with revision 0.
TEST(PiBoard, DeviceTreeWhenCpuinfoHasNoRevision) {
  // The device tree stores the revision as four bytes, highest first: 00 c0 31 11 is 0xc03111,
  // type 0x11. The length is given because the leading zero byte would otherwise end the string at
  // once.
  const std::string pi4("\x00\xc0\x31\x11", 4);
  // Four bytes are a successful read, so only the unknown-revision message is expected, without
  // the failed-read line.
  const std::string zeros("\x00\x00\x00\x00", 4);
  // One byte short counts as a failed read, with the same messages as a missing file.
  const std::string short_file("\x00\xc0\x31", 3);
  const char kNoRevision[] =
      "non-existent Revision: Could not determine Pi model\n";
  const char kUnknown[] = "Unknown Revision: Could not determine Pi model\n";
  const std::string kFailed = "Failed to read revision from ";
  const std::string kDeviceTree = "/proc/device-tree/system/linux,revision\n";
  struct Case {
    const char *cpuinfo;
    const std::string *device_tree;
    RaspberryPiModel model;
    uint32_t revision;
    // "%F" stands for the failed-read line, which names the root's path.
    std::string messages;
  } cases[] = {
      {nullptr, &pi4, PI_MODEL_4, 0xc03111,
       "Reading cpuinfo: Could not determine Pi model\n"},
      {"processor\t: 0\nCPU revision\t: 4\n", &pi4, PI_MODEL_4, 0xc03111,
       kNoRevision},
      {"processor\t: 0\n", &zeros, PI_MODEL_3, 0,
       std::string(kNoRevision) + kUnknown},
      {"processor\t: 0\n", nullptr, PI_MODEL_3, 0,
       std::string(kNoRevision) + "%F" + kUnknown},
      {"processor\t: 0\n", &short_file, PI_MODEL_3, 0,
       std::string(kNoRevision) + "%F" + kUnknown},
      // A revision of 0, or one that is not hex, falls back silently.
      {"Revision\t: 0000\n", &pi4, PI_MODEL_4, 0xc03111, ""},
      {"Revision\t: zz\n", nullptr, PI_MODEL_3, 0, "%F" + std::string(kUnknown)},
      // No ':' on the key's line: the next line's value is not taken.
      {"Revision\nSerial\t: 00a02082\n", nullptr, PI_MODEL_3, 0,
       "%F" + std::string(kUnknown)},
  };
  for (const Case &c : cases) {
    const BoardRoot root(c.cpuinfo, c.device_tree);
    std::string expected = c.messages;
    const size_t f = expected.find("%F");
    if (f != std::string::npos) {
      // The path is known only once the root exists, so the table can't hold the full line.
      // Messages are then compared whole, which also fixes their order and rules out repeats.
      expected.replace(f, 2, kFailed + root.path() + kDeviceTree);
    }
    const Detected d = DetectIn(root.path());
    const std::string what = c.cpuinfo ? c.cpuinfo : "(no cpuinfo)";
    EXPECT_EQ(d.model, c.model) << what;
    EXPECT_EQ(d.revision, c.revision) << what;
    EXPECT_EQ(d.messages, expected) << what;
  }
}

// The device tree's compatible strings name the BCM2712 whatever the
// revision says; only a whole string counts.
TEST(PiBoard, Bcm2712InTheDeviceTreeIsAPi5) {
  const std::string pi4("\x00\xc0\x31\x11", 4);
  // The file is a run of zero-terminated strings: 21 characters and a zero, then 12 and a zero, 35
  // bytes in all. The explicit length keeps what follows the first zero.
  const std::string pi5_board("raspberrypi,5-model-b\0brcm,bcm2712\0", 35);
  // The same 34 bytes without the closing zero: the end of the file must end the last string too.
  const std::string last_without_nul("raspberrypi,5-model-b\0brcm,bcm2712", 34);
  const std::string pi4_board("raspberrypi,4-model-b\0brcm,bcm2711\0", 35);
  // This and the next value contain "brcm,bcm2712" with one character too many, after or before
  // it. Both must stay PI_MODEL_4, so a plain substring search would fail here.
  const std::string longer("brcm,bcm27120\0", 14);
  const std::string prefix_only("xbrcm,bcm2712\0", 14);
  struct Case {
    const char *cpuinfo;
    const std::string *device_tree;
    const std::string *compatible;
    RaspberryPiModel model;
    uint32_t revision;
  } cases[] = {
      {"Revision\t: c03111\n", nullptr, &pi5_board, PI_MODEL_5, 0xc03111},
      {"processor\t: 0\n", nullptr, &pi5_board, PI_MODEL_5, 0},
      {"processor\t: 0\n", &pi4, &last_without_nul, PI_MODEL_5, 0xc03111},
      {"Revision\t: c03111\n", nullptr, &pi4_board, PI_MODEL_4, 0xc03111},
      {"Revision\t: c03111\n", nullptr, &longer, PI_MODEL_4, 0xc03111},
      {"Revision\t: c03111\n", nullptr, &prefix_only, PI_MODEL_4, 0xc03111},
  };
  for (const Case &c : cases) {
    const BoardRoot root(c.cpuinfo, c.device_tree, c.compatible);
    const Detected d = DetectIn(root.path());
    EXPECT_EQ(d.model, c.model) << *c.compatible;
    // The compatible string changes only the model: c03111 on a Pi 5 tree is still reported as
    // 0xc03111.
    EXPECT_EQ(d.revision, c.revision) << *c.compatible;
    EXPECT_EQ(d.cores, 4);
    EXPECT_EQ(d.slowdown, c.model == PI_MODEL_4 ? 2 : 1);
    // Only this message is ruled out, not all output, since some of these roots have a cpuinfo
    // without a Revision line, which may be reported on its own.
    EXPECT_EQ(d.messages.find("Unknown Revision"), std::string::npos);
  }
}

}  // namespace
}  // namespace rgb_matrix
