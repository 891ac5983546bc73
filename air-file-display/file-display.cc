#include "file-display.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>
#include <tuple>

#include "dashboard-layout.h"
#include "graphics.h"
#include "screen-style.h"
#include "station-options.h"
#include "station-root.h"
#include "stop-signal.h"
#include "welcome-picture.h"

namespace air_file_display {

std::atomic<bool> running(true);

namespace {

constexpr int kCycleSeconds = 10;

// Longer tokens keep their first bytes: even these run far off the panel,
// and a file without blanks must not grow the text without bound.
constexpr size_t kMaxTokenBytes = 256;

// What is read of an input file: its few numbers with room to spare.
constexpr size_t kMaxInputBytes = 64 * 1024;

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

// Only the PM2.5 label is drawn before its value and status word.
bool LabelFirst(const station::DashboardQuadrant &quadrant) {
  return quadrant.quantity == station::Quantity::kPm25;
}

}  // namespace

void signal_handler(int signal_number) {
  (void)signal_number;
  running = false;
}

void draw_welcome_screen(rgb_matrix::Canvas *canvas) {
  station::DrawWelcome(canvas, "Welcome to");
}

Status RateValue(Quantity quantity, const std::string &text) {
  const Status none = {nullptr, rgb_matrix::Color()};
  const char *begin = text.c_str();
  char *end;
  errno = 0;
  const float value = strtof(begin, &end);
  if (end == begin || errno == ERANGE) return none;
  if (std::isnan(value)) return none;  // NaN passes no test.
  return station::Rate(quantity, value);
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

bool draw_screen(rgb_matrix::Canvas *canvas, const std::string &pm10,
                 const std::string &pm25, const std::string &pm1,
                 const std::string &co2) {
  using station::kBlack;
  const std::string *const texts[4] = {&pm10, &pm25, &pm1, &co2};
  Status statuses[4];
  std::string words;
  for (int i = 0; i < 4; ++i) {
    statuses[i] =
        RateValue(station::kDashboardQuadrants[i].quantity, *texts[i]);
    if (statuses[i].word != nullptr) words += statuses[i].word;
  }
  canvas->Clear();
  // A font that opens but holds no glyphs (a copy in progress, garbage)
  // would paint a dashboard without texts: it counts as a failed load. The
  // value texts are as read, so the large font is checked on the digits.
  rgb_matrix::Font small, large;
  if (!station::LoadStationFonts(&small, &large)) return false;
  for (const auto &[font, glyphs, path] :
       {std::make_tuple(&small, words, &station::SmallFontPath()),
        std::make_tuple(&large, std::string("0123456789."),
                        &station::LargeFontPath())}) {
    if (!station::FontHasGlyphs(*font, glyphs)) {
      station::ReportFontFailure("Error loading font!", *path);
      return false;
    }
  }
  const station::DashboardRows rows = station::LayoutRows(small, large);
  for (int i = 0; i < 4; ++i) {
    const station::DashboardQuadrant &q = station::kDashboardQuadrants[i];
    const auto draw_label = [&] {
      rgb_matrix::DrawText(canvas, small, q.x, rows.label + q.band,
                           station::kCyan, &kBlack, q.label, 0);
    };
    if (LabelFirst(q)) draw_label();
    rgb_matrix::DrawText(canvas, large, q.x, rows.value + q.band,
                         station::kWhite, &kBlack, texts[i]->c_str(), 0);
    if (statuses[i].word != nullptr) {
      rgb_matrix::DrawText(canvas, small, q.x, rows.status + q.band,
                           statuses[i].color, &kBlack, statuses[i].word, 0);
    }
    if (!LabelFirst(q)) draw_label();
  }
  return true;
}

bool ShowScreen(station::PanelFrames *frames, const std::string &pm10,
                const std::string &pm25, const std::string &pm1,
                const std::string &co2) {
  const bool painted = draw_screen(frames->Spare(), pm10, pm25, pm1, co2);
  frames->Show();
  return painted;
}

int FileDisplayMain(int argc, char **argv) {
  station::IgnoreClosedOutput();
  station::CatchStopSignals(signal_handler);
  rgb_matrix::RGBMatrix::Options options = station::StationMatrixOptions();
  options.show_refresh_rate = true;
  rgb_matrix::RGBMatrix *matrix;
  {
    station::StopSignalsToMainThread stop_signals_here;
    matrix = rgb_matrix::RGBMatrix::CreateFromFlags(&argc, &argv, &options);
  }
  if (matrix == nullptr) return 1;
  // The first picture: the two welcome texts on the dark panel.
  draw_welcome_screen(matrix);
  // From then on every dashboard is painted off the panel and shown whole;
  // a cycle whose fonts fail shows the blank panel.
  station::MatrixFrames frames(matrix);

  // Empty until a file gives a token: a quantity never read shows no value
  // and no status word (a "0" would be a green "BON" nobody measured).
  std::string pm10, pm25, pm1, co2;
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
    ShowScreen(&frames, pm10, pm25, pm1, co2);
    // A stop that came while the cycle read and drew ends it here at once.
    station::SleepWhileRunning(kCycleSeconds, running);
  }
  matrix->Clear();  // The frame on the panel.
  delete matrix;
  return 0;
}

}  // namespace air_file_display
