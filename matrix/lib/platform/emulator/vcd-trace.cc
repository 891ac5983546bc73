/*
 * Writes the levels of 32 pins as a value change dump. Open comes first and writes the header with
 * the start values; Changed then appends the differences. Without an open file, Changed and Close
 * do nothing.
 */
#include "emulator/vcd-trace.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "emulator/output-file.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
// Wire n is named by the printable character '!' + n.
char WireId(int pin) { return static_cast<char>('!' + pin); }
}  // namespace

bool VcdTrace::Open(const std::string &path, std::string *error) {
  std::string why;
  const int fd = OpenOutputFile(path, /*terminal=*/false, &why);
  if (fd >= 0 && ftruncate(fd, 0) == 0) file_ = fdopen(fd, "w");
  if (!file_) {
    // errno is read before close() can overwrite it.
    if (why.empty()) why = strerror(errno);
    if (fd >= 0) close(fd);
    *error = "RGB_MATRIX_EMULATOR: vcd=" + path + ": " + why;
    return false;
  }
  setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  fputs("$date emulated board $end\n$version rgb matrix emulator $end\n"
        "$timescale 1 ns $end\n$scope module gpio $end\n",
        file_);
  for (int pin = 0; pin < 32; ++pin) {
    fprintf(file_, "$var wire 1 %c gpio%d $end\n", WireId(pin), pin);
  }
  fputs("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n", file_);
  for (int pin = 0; pin < 32; ++pin) fprintf(file_, "0%c\n", WireId(pin));
  fputs("$end\n", file_);
  last_time_ = 0;
  return true;
}

void VcdTrace::Changed(uint64_t now, gpio_bits_t before, gpio_bits_t after) {
  if (!file_) return;
  // All 32 pins at 3 bytes each take 96; the other 32 hold the time line, at most 23 with '#', 20
  // digits, newline and null.
  char buffer[32 * 3 + 32];
  int n = 0;
  // The header already gives time 0, and changes at one time share one time line: gpio0 rising at
  // 1500 writes #1500, then 1!.
  if (now != last_time_) {
    n = snprintf(buffer, sizeof(buffer), "#%llu\n",
                 static_cast<unsigned long long>(now));
    last_time_ = now;
  }
  for (gpio_bits_t changed = before ^ after; changed; changed &= changed - 1) {
    const int pin = __builtin_ctz(changed);
    buffer[n++] = (after >> pin) & 1 ? '1' : '0';
    buffer[n++] = WireId(pin);
    buffer[n++] = '\n';
  }
  fwrite(buffer, 1, n, file_);
}

void VcdTrace::Close() {
  if (!file_) return;
  fclose(file_);
  file_ = nullptr;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
