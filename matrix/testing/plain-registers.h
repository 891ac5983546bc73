// Test support for the register-level code: plain memory as the four
// register blocks, replayed pin levels, and a private system root for the
// files under /proc, /sys and /dev. Accesses are recorded by
// testing_support::StoreRecord.
#ifndef RGBMATRIX_TESTS_PLAIN_REGISTERS_H
#define RGBMATRIX_TESTS_PLAIN_REGISTERS_H

#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gpio.h"
#include "register-access.h"
#include "register-mapping.h"
#include "system-files.h"
#include "testing/store-record.h"

#include "testing/temp-dir.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

// What `f` writes to stderr (usable inside death tests, unlike gtest's own
// capture).
inline std::string StderrOf(const std::function<void()> &f) {
  fflush(stderr);
  const int saved = dup(2);
  FILE *capture = tmpfile();
  dup2(fileno(capture), 2);
  f();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  rewind(capture);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), capture)) > 0) {
    text.append(buffer, n);
  }
  fclose(capture);
  return text;
}

// A directory standing in for /, removed again at the end.
class TestRoot {
 public:
  TestRoot() { internal::SetSystemRoot(dir_); }
  ~TestRoot() { internal::SetSystemRoot(""); }
  const std::string &dir() const { return dir_; }

  // Writes `content` to `absolute_path` under the root, making directories.
  void Write(const std::string &absolute_path, const std::string &content) {
    const std::string full = dir_ + absolute_path;
    for (size_t i = dir_.size() + 1; i < full.size(); ++i) {
      if (full[i] == '/') mkdir(full.substr(0, i).c_str(), 0755);
    }
    std::ofstream(full) << content;
  }
  // The content of `absolute_path` under the root; "<missing>" if absent.
  std::string Read(const std::string &absolute_path) const {
    std::ifstream in(dir_ + absolute_path);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  const TempDir scratch_;
  const std::string dir_ = scratch_.path();
};

// The four register blocks in plain memory, installed as if mapped.
struct PlainRegisters {
  PlainRegisters() {
    internal::UsePlainMemoryRegisters(gpio, timer, pwm, clk);
  }
  ~PlainRegisters() {
    internal::UsePlainMemoryRegisters(nullptr, nullptr, nullptr, nullptr);
  }
  uint32_t gpio[1024] = {};
  uint32_t timer[1024] = {};
  uint32_t pwm[1024] = {};
  uint32_t clk[1024] = {};

  volatile uint32_t *gpset() { return gpio + 0x1C / 4; }
  volatile uint32_t *gpclr() { return gpio + 0x28 / 4; }
  volatile uint32_t *gplev() { return gpio + 0x34 / 4; }
  // The three function-select bits of a pin.
  uint32_t Function(int pin) const {
    return (gpio[pin / 10] >> ((pin % 10) * 3)) & 7;
  }
};

using testing_support::Access;
// Records every register access while it lives.
using AccessRecorder = testing_support::StoreRecord;

// Replays GPSET0/GPCLR0 stores as pin levels, starting from all low.
class PinLevels {
 public:
  PinLevels(PlainRegisters *regs) : regs_(regs) {}
  // Applies one access; true if it changed a level.
  bool Apply(const Access &a) {
    const uint32_t before = levels_;
    if (!a.store) return false;
    if (a.reg == regs_->gpset()) levels_ |= a.value;
    if (a.reg == regs_->gpclr()) levels_ &= ~a.value;
    return levels_ != before;
  }
  uint32_t levels() const { return levels_; }
  bool high(uint32_t bits) const { return (levels_ & bits) == bits; }
  bool low(uint32_t bits) const { return (levels_ & bits) == 0; }

 private:
  PlainRegisters *regs_;
  uint32_t levels_ = 0;
};

}  // namespace testing_support

#endif  // RGBMATRIX_TESTS_PLAIN_REGISTERS_H
