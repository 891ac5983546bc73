// Start-up tuning writes the settings under the system root, and under a
// stand-in root never the kernel's own, however deep the link that leads
// there.
#include "realtime-tuning.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/child-process.h"
#include "testing/plain-registers.h"

namespace rgb_matrix {
namespace {

using testing_support::StderrOf;
using testing_support::TestRoot;

constexpr char kRuntime[] = "/proc/sys/kernel/sched_rt_runtime_us";
constexpr char kGovernor[] =
    "/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor";

// Runs `child` in a forked process without root (the user nobody when this
// one is root): should a link be followed after all, the kernel's settings
// refuse the write.
void Unprivileged(const std::function<bool()> &child) {
  if (geteuid() == 0) {
    EXPECT_TRUE(testing_support::AsUser("nobody", child));
  } else {
    testing_support::InChild(child);
  }
}

TEST(RealtimeTuning, WritesTheRootsOwnFiles) {
  Unprivileged([] {
    TestRoot root;
    root.Write(kRuntime, "950000\n");
    root.Write(kGovernor, "ondemand\n");
    internal::TuneSystemForRealtime();
    CHILD_EXPECT(root.Read(kRuntime) == "999000\n" ||
                 root.Read(kRuntime) == "999000");
    CHILD_EXPECT(root.Read(kGovernor).rfind("performance", 0) == 0);
    return true;
  });
}

TEST(RealtimeTuning, ALinkIntoTheKernelsFilesIsNotFollowed) {
  const struct {
    const char *link;    // Under the root.
    const char *target;  // The kernel's directory it leads to.
    const char *file;    // The setting reached through it.
  } kCases[] = {
      {"/proc/sys", "/proc/sys", kRuntime},
      {"/proc/sys/kernel", "/proc/sys/kernel", kRuntime},
      {"/sys/devices", "/sys/devices", kGovernor},
  };
  for (const auto &c : kCases) {
    // Only a setting the kernel has here can be reached.
    const std::string kernels = c.target + std::string(c.file).substr(strlen(c.link));
    struct stat st;
    if (stat(kernels.c_str(), &st) != 0) continue;
    TestRoot root;  // Made by this process: a child can't remove what it made.
    chmod(root.dir().c_str(), 0755);
    root.Write(std::string(c.link) + "/x", "");
    const std::string link = root.dir() + c.link;
    ASSERT_EQ(system(("rm -r '" + link + "'").c_str()), 0);
    ASSERT_EQ(symlink(c.target, link.c_str()), 0);
    const std::string dir = root.dir();
    Unprivileged([&] {
      internal::SetSystemRoot(dir);
      const std::string said = StderrOf([] { internal::TuneSystemForRealtime(); });
      CHILD_EXPECT(said.find(dir + c.file + " leads to the kernel's own") !=
                   std::string::npos);
      return true;
    });
  }
}

}  // namespace
}  // namespace rgb_matrix
