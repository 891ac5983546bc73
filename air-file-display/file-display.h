// air-file-display: the four-quadrant air-quality dashboard fed from the two
// text files that the station's sensor software rewrites.
#ifndef AIR_FILE_DISPLAY_FILE_DISPLAY_H
#define AIR_FILE_DISPLAY_FILE_DISPLAY_H

#include <atomic>
#include <istream>
#include <string>

#include "canvas.h"
#include "led-matrix.h"
#include "panel-frames.h"
#include "station-rating.h"

namespace air_file_display {

// The cycle runs while this holds; signal_handler clears it.
extern std::atomic<bool> running;

void signal_handler(int signal_number);

// "Welcome to" and "Brizel" for two seconds; without fonts, blank and no
// pause.
void draw_welcome_screen(rgb_matrix::Canvas *canvas);

// Clears the canvas and paints the whole dashboard: labels, the value texts
// as they were read, and a status word under each value that rates; true
// then. When a font does not load, or lacks the glyphs of the digits or of
// the status words, the canvas stays blank and the result is false.
bool draw_screen(rgb_matrix::Canvas *canvas, const std::string &pm10,
                 const std::string &pm25, const std::string &pm1,
                 const std::string &co2);

// The same on the panel's spare frame, which is then shown whole (blank
// when the fonts failed). True when the dashboard was painted.
bool ShowScreen(station::PanelFrames *frames, const std::string &pm10,
                const std::string &pm25, const std::string &pm1,
                const std::string &co2);

using station::Quantity;

// A status word and its colour; `word` is null when the value gets none.
using Status = station::Rating;

// Rates a value text by the number it begins with, by the station's rules.
// NaN, and a text that does not begin with a number or whose number lies
// outside the float range, get no word.
Status RateValue(Quantity quantity, const std::string &text);

// Reads up to `count` whitespace-separated tokens from the file (or stream)
// into texts[0..]; texts whose token is missing keep their content. A token
// keeps at most its first 256 bytes, and only the first 64 KiB of a file are
// read. False when the file cannot be opened or is not a regular file (a
// FIFO, a device, a directory), without waiting for one.
bool ReadTokens(const std::string &path, std::string *const texts[], int count);
void ReadTokens(std::istream &in, std::string *const texts[], int count);

// The program: --led-* flags override the station options.
int FileDisplayMain(int argc, char **argv);

}  // namespace air_file_display

#endif  // AIR_FILE_DISPLAY_FILE_DISPLAY_H
