// The decoding child of a root program: started when the loader is made,
// before any thread, asked later; none is left behind.
#include "unprivileged-load.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp-dir.h"

namespace boot_splash {
namespace {

// The processes whose parent is this one.
int Children() {
  int count = 0;
  DIR *proc = opendir("/proc");
  if (proc == nullptr) return -1;
  const std::string parent = "PPid:\t" + std::to_string(getpid());
  while (const dirent *entry = readdir(proc)) {
    std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line == parent) ++count;
    }
  }
  closedir(proc);
  return count;
}

class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root (decoding as daemon)";
    if (getpwnam(kDecodingUser) == nullptr) GTEST_SKIP() << "no user daemon";
    static const bool magick = (Magick::InitializeMagick(nullptr), true);
    (void)magick;
    // The user daemon must reach the picture.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    Magick::Image picture(Magick::Geometry(32, 16), Magick::Color(0, 65535, 0));
    picture.write(path_);
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    ASSERT_EQ(Children(), 0);
  }

  const testing_support::TempDir dir_;
  const std::string path_ = dir_.File("green.png");
};

// The child is there before the program's threads start; threads that
// allocate all the while (as the refresh thread and the emulator's do) can
// hold no lock of it, and the picture comes back scaled.
TEST_F(PictureLoaderTest, ChildStartsBeforeThreadsAndDecodesWhenAsked) {
  std::unique_ptr<PictureLoader> loader(
      new PictureLoader(path_.c_str(), nullptr));
  EXPECT_EQ(Children(), 1);
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&done, i] {
      for (size_t n = 64 * (i + 1); !done; n = n * 7 % 8191 + 64) {
        volatile char *block = new char[n];
        block[0] = 1;
        delete[] block;
      }
    });
  }
  const std::vector<Magick::Image> frames = loader->Load(16, 8);
  done = true;
  for (std::thread &t : threads) t.join();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].columns(), 16u);
  EXPECT_EQ(frames[0].rows(), 8u);
  EXPECT_EQ(Children(), 0);  // Waited for.
}

// A loader never asked (the matrix could not be made) ends its child.
TEST_F(PictureLoaderTest, UnaskedLoaderLeavesNoChild) {
  {
    PictureLoader loader(path_.c_str(), nullptr);
    EXPECT_EQ(Children(), 1);
  }
  EXPECT_EQ(Children(), 0);
}

}  // namespace
}  // namespace boot_splash
