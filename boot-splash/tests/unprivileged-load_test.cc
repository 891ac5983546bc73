// The decoding child of a root program: started when the loader is made,
// before any thread, asked later; none is left behind.
#include "unprivileged-load.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp-dir.h"

namespace boot_splash {
namespace {

// Whether this process has a child, running or ended but not waited for
// (asked of the kernel: under qemu-user a path like /proc is looked up in
// the sysroot first).
bool HasChild() {
  siginfo_t info = {};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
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
    ASSERT_FALSE(HasChild());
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
  EXPECT_TRUE(HasChild());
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
  EXPECT_FALSE(HasChild());  // Waited for.
}

// A loader never asked (the matrix could not be made) ends its child.
TEST_F(PictureLoaderTest, UnaskedLoaderLeavesNoChild) {
  {
    PictureLoader loader(path_.c_str(), nullptr);
    EXPECT_TRUE(HasChild());
  }
  EXPECT_FALSE(HasChild());
}

}  // namespace
}  // namespace boot_splash
