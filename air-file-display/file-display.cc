#include "file-display.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <sstream>

#include "graphics.h"
#include "station-root.h"
#include "station-screen.h"

namespace air_file_display {

std::atomic<bool> running(true);

namespace {

constexpr int kCycleSeconds = 10;

// Longer tokens keep their first bytes: even these run far off the panel,
// and a file without blanks must not grow the text without bound.
constexpr size_t kMaxTokenBytes = 256;

// What is read of an input file: its few numbers with room to spare.
constexpr size_t kMaxInputBytes = 64 * 1024;

// Defined here, not taken from station_screen: the scales below are built
// during static initialisation, before other files' constants may be.
const rgb_matrix::Color kGreen(0, 255, 0);
const rgb_matrix::Color kYellow(255, 255, 0);
const rgb_matrix::Color kOrange(255, 165, 0);
const rgb_matrix::Color kRed(255, 0, 0);

const Status kParticulateWords[4] = {{"BON", kGreen},
                                     {"MOYEN", kYellow},
                                     {"DEGRADE", kOrange},
                                     {"MAUVAIS", kRed}};
const Status kCo2Words[3] = {
    {"BON", kGreen}, {"AERER SVP", kOrange}, {"AERER VITE", kRed}};

// Words in rising order; a value below limits[i] gets words[i], one at or
// above the last limit the last word.
struct StatusScale {
  int levels;
  float limits[3];
  const Status *words;
};

const StatusScale kPm10Scale = {4, {15, 30, 75}, kParticulateWords};
const StatusScale kFinePmScale = {4, {10, 20, 50}, kParticulateWords};
const StatusScale kCo2Scale = {3, {800, 1500}, kCo2Words};

const StatusScale &ScaleOf(Quantity quantity) {
  switch (quantity) {
    case Quantity::kPm10:
      return kPm10Scale;
    case Quantity::kCo2:
      return kCo2Scale;
    default:
      return kFinePmScale;
  }
}

bool ReadToken(std::istream &in, std::string *token) {
  int c;
  while ((c = in.get()) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  token->clear();
  do {
    if (token->size() < kMaxTokenBytes) token->push_back(static_cast<char>(c));
  } while ((c = in.get()) != EOF && !std::isspace(c));
  return true;
}

struct Quadrant {
  Quantity quantity;
  int x, band;
  const char *label;
  bool label_first;
};

// Drawing order of the dashboard: only the PM2.5 label comes before its
// value and status word.
const Quadrant kQuadrants[4] = {
    {Quantity::kPm10, 0, 0, "PM10 µg/m³", false},
    {Quantity::kPm25, 64, 0, "PM2.5 µg/m³", true},
    {Quantity::kPm1, 0, 33, "PM1 µg/m³", false},
    {Quantity::kCo2, 64, 33, "CO₂ ppm", false},
};

}  // namespace

void signal_handler(int signal_number) {
  (void)signal_number;
  running = false;
}

void draw_welcome_screen(rgb_matrix::Canvas *canvas) {
  station_screen::DrawWelcome(canvas, "Welcome to");
}

Status RateValue(Quantity quantity, const std::string &text) {
  const Status none = {nullptr, rgb_matrix::Color()};
  const char *begin = text.c_str();
  char *end;
  errno = 0;
  const float value = strtof(begin, &end);
  if (end == begin || errno == ERANGE) return none;
  const StatusScale &scale = ScaleOf(quantity);
  for (int i = 0; i < scale.levels - 1; ++i) {
    if (value < scale.limits[i]) return scale.words[i];
  }
  if (value >= scale.limits[scale.levels - 2]) {
    return scale.words[scale.levels - 1];
  }
  return none;  // NaN passes no test.
}

void ReadTokens(std::istream &in, std::string *const texts[], int count) {
  for (int i = 0; i < count && ReadToken(in, texts[i]); ++i) {
  }
}

bool ReadTokens(const std::string &path, std::string *const texts[],
                int count) {
  // Non-blocking, so that a FIFO without a writer cannot stop the loop; only
  // a regular file is read, and only its first bytes (a file linked to
  // /dev/zero or a growing log would never end).
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  std::string content(kMaxInputBytes, '\0');
  size_t have = 0;
  while (have < content.size()) {
    const ssize_t n = read(fd, &content[have], content.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += n;
  }
  close(fd);
  content.resize(have);
  std::istringstream in(content);
  ReadTokens(in, texts, count);
  return true;
}

void draw_screen(rgb_matrix::Canvas *canvas, const std::string &pm10,
                 const std::string &pm25, const std::string &pm1,
                 const std::string &co2) {
  using station_screen::kBlack;
  canvas->Clear();
  rgb_matrix::Font small, large;
  if (!station_screen::LoadStationFonts(&small, &large)) return;
  const std::string *const texts[4] = {&pm10, &pm25, &pm1, &co2};
  Status statuses[4];
  for (int i = 0; i < 4; ++i) {
    statuses[i] = RateValue(kQuadrants[i].quantity, *texts[i]);
  }
  const int label_y = small.baseline() - 1;
  const int value_y = large.baseline() + label_y + 1;
  const int status_y = label_y + value_y + 4;
  for (int i = 0; i < 4; ++i) {
    const Quadrant &q = kQuadrants[i];
    const auto draw_label = [&] {
      rgb_matrix::DrawText(canvas, small, q.x, label_y + q.band,
                           station_screen::kCyan, &kBlack, q.label, 0);
    };
    if (q.label_first) draw_label();
    rgb_matrix::DrawText(canvas, large, q.x, value_y + q.band,
                         station_screen::kWhite, &kBlack, texts[i]->c_str(), 0);
    if (statuses[i].word != nullptr) {
      rgb_matrix::DrawText(canvas, small, q.x, status_y + q.band,
                           statuses[i].color, &kBlack, statuses[i].word, 0);
    }
    if (!q.label_first) draw_label();
  }
}

int FileDisplayMain(int argc, char **argv) {
  station_screen::CatchStopSignals(signal_handler);
  rgb_matrix::RGBMatrix::Options options =
      station_screen::StationMatrixOptions(/*show_refresh_rate=*/true);
  options.pwm_bits = 1;
  options.panel_type = "FM6126A";
  rgb_matrix::RGBMatrix *matrix;
  {
    station_screen::StopSignalsToMainThread stop_signals_here;
    matrix = rgb_matrix::RGBMatrix::CreateFromFlags(&argc, &argv, &options);
  }
  if (matrix == nullptr) return 1;
  draw_welcome_screen(matrix);

  std::string pm10 = "0", pm25 = "0", pm1 = "0", co2 = "0";
  const std::string npm_path = station::StationPath("matrix/input_NPM.txt");
  const std::string co2_path = station::StationPath("matrix/input_MHZ16.txt");
  std::string *const npm_texts[3] = {&pm10, &pm25, &pm1};
  std::string *const co2_texts[1] = {&co2};
  while (running) {
    if (!ReadTokens(npm_path, npm_texts, 3)) {
      std::cerr << "Error: Could not read " << npm_path << std::endl;
    }
    if (!ReadTokens(co2_path, co2_texts, 1)) {
      std::cerr << "Error: Could not read " << co2_path << std::endl;
    }
    draw_screen(matrix, pm10, pm25, pm1, co2);
    sleep(kCycleSeconds);
  }
  matrix->Clear();
  delete matrix;
  return 0;
}

}  // namespace air_file_display
