// The refresh rate each emulated board reaches, in virtual time: the
// emulator's estimate from each board's register costs (Pi 1-4: 50 ns an
// access; Pi 5: stores landing 25 ns apart, reads 0.4 us after the last).
// One board per process: each case runs in a child.
//   refresh-rates            a table for the README (Markdown)
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "emulator/emulated-board.h"
#include "led-matrix.h"

namespace {

using rgb_matrix::RGBMatrix;
using rgb_matrix::RuntimeOptions;
namespace emulator = rgb_matrix::internal::emulator;

// The station's panel (FM6126A, ABC shift-register rows, the station's
// pins with output enable on GPIO 18) in a size, depth and slowdown.
struct Setting {
  const char *name;
  int cols, pwm_bits, slowdown;
};

RGBMatrix::Options PanelOptions(const Setting &s) {
  RGBMatrix::Options o;
  o.hardware_mapping = "brizel_pinout";
  o.rows = 64;
  o.cols = s.cols;
  o.row_address_type = 3;
  o.panel_type = "FM6126A";
  o.pwm_bits = s.pwm_bits;
  return o;
}

constexpr int kMeasured = 8;  // Refreshes timed, after the first two.

// Refreshes per second of virtual time; negative on failure.
double Measure(const std::string &board, const Setting &s) {
  if (!emulator::StartBoard("refresh=0,panel=fm6126a,board=" + board))
    return -1;
  RuntimeOptions runtime;
  runtime.gpio_slowdown = s.slowdown;
  runtime.drop_privileges = 0;
  runtime.daemon = 0;
  RGBMatrix *matrix = RGBMatrix::CreateFromOptions(PanelOptions(s), runtime);
  if (!matrix) return -1;
  matrix->Fill(255, 255, 255);
  if (!emulator::WaitForRefreshes(2, 60000)) return -1;
  const uint64_t first = emulator::CompletedRefreshes();
  const uint64_t start = emulator::VirtualNanos();
  uint64_t done = first;
  while (done < first + kMeasured) {
    if (!emulator::WaitForRefreshes(done, 60000)) return -1;
    done = emulator::CompletedRefreshes();
  }
  const uint64_t nanos = emulator::VirtualNanos() - start;
  const double rate = (done - first) * 1e9 / nanos;
  delete matrix;
  return rate;
}

double InChild(const std::string &board, const Setting &s) {
  int result[2];
  if (pipe(result) != 0) return -1;
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(result[0]);
    const double rate = Measure(board, s);
    _exit(write(result[1], &rate, sizeof(rate)) == sizeof(rate) ? 0 : 1);
  }
  close(result[1]);
  double rate = -1;
  if (read(result[0], &rate, sizeof(rate)) != sizeof(rate)) rate = -1;
  close(result[0]);
  int status;
  waitpid(pid, &status, 0);
  return rate;
}

}  // namespace

int main() {
  const char *const kBoards[] = {"pi1", "pi2", "pi3", "pi4", "pi5"};
  const Setting kSettings[] = {
      {"station: 128 x 64, 1 PWM bit, slowdown 4", 128, 1, 4},
      {"128 x 64, 11 PWM bits, slowdown 4", 128, 11, 4},
      {"64 x 64, 6 PWM bits, slowdown 1", 64, 6, 1}};
  printf("| board |");
  for (const Setting &s : kSettings) printf(" %s |", s.name);
  printf("\n|---|");
  for (size_t i = 0; i < sizeof(kSettings) / sizeof(kSettings[0]); ++i)
    printf("---|");
  printf("\n");
  bool ok = true;
  for (const char *board : kBoards) {
    printf("| %s |", board);
    for (const Setting &s : kSettings) {
      const double rate = InChild(board, s);
      ok = ok && rate > 0;
      if (rate > 0) {
        printf(" %.0f Hz |", rate);
      } else {
        printf(" failed |");
      }
    }
    printf("\n");
  }
  printf("\n(FM6126A, ABC rows, 130 ns PWM steps; the emulator's estimate in "
         "virtual time, not a measurement)\n");
  return ok ? 0 : 1;
}
