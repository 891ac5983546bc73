/*
 * Turns a comma-separated settings text into a Settings value, or into a message about the bad
 * item. ParseSettings starts from the defaults and takes the items from left to right: it splits
 * off the key, refuses repeats and unknown keys, and stores the value once checked. ParseInt does
 * the range checks and Fail words the errors. Rules that span two settings wait until after the
 * last item, so the order of items doesn't matter.
 */
#include "emulator/settings.h"

#include <errno.h>
#include <stdlib.h>

#include <set>

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
constexpr const char kKnown[] =
    "board=pi1|pi2|pi3|pi4|pi5, panel=plain|fm6126a|fm6127, terminal[=TTY], "
    "png=PATH, scale=K, vcd=PATH, vcdframes=N, rowaddr=0..4, root=DIR, "
    "refresh=HZ";

// strtol alone would take an empty text as 0 and stop at the x of "4x", hence the tests for both.
// errno is cleared first because strtol sets it on overflow but never resets it. *result is
// written only on success.
bool ParseInt(const std::string &text, int low, int high, int *result) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long value = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *result = static_cast<int>(value);
  return true;
}

bool Fail(std::string *error, const std::string &message) {
  *error = "RGB_MATRIX_EMULATOR: " + message;
  return false;
}
}  // namespace

// Writes straight into *settings: after a failure it holds the items stored before the bad one, so
// use it only when this returns true.
bool ParseSettings(const std::string &text, Settings *settings,
                   std::string *error) {
  *settings = Settings();
  if (text.empty() || text == "1") return true;
  std::set<std::string> given;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    // Only the first '=' splits, so png=/tmp/a=b.png gives the path /tmp/a=b.png. Without one, eq
    // is npos and the whole item is the key.
    const std::string key = item.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? item.substr(eq + 1) : "";
    const auto need_value = [&]() {
      return Fail(error, "setting '" + key + "' needs a value (" + key +
                             "=...); settings: " + kKnown);
    };
    // A second value would silently win over the first one: which one was
    // meant is not for the board to guess.
    if (!given.insert(key).second)
      return Fail(error, "setting '" + key + "' is given twice");
    if (key == "terminal") {
      settings->terminal = true;
      if (has_value) {
        if (value.empty()) return need_value();
        settings->terminal_path = value;
      }
      continue;
    }
    // A new key belongs here, in the chain below and in kKnown: missing here it is refused as
    // unknown, missing below it is accepted and does nothing.
    if (key == "board" || key == "panel" || key == "png" || key == "scale" ||
        key == "vcd" || key == "vcdframes" || key == "rowaddr" ||
        key == "root" || key == "refresh") {
      if (value.empty()) return need_value();
    } else {
      return Fail(error, "unknown setting '" + item + "'; settings: " + kKnown);
    }
    if (key == "board") {
      if (value != "pi1" && value != "pi2" && value != "pi3" && value != "pi4" &&
          value != "pi5")
        return Fail(error,
                    "board=" + value + " is not one of pi1, pi2, pi3, pi4, pi5");
      settings->board = value;
    } else if (key == "panel") {
      if (value == "plain") {
        settings->chip = PanelChip::kPlain;
      } else if (value == "fm6126a") {
        settings->chip = PanelChip::kFM6126A;
      } else if (value == "fm6127") {
        settings->chip = PanelChip::kFM6127;
      } else {
        return Fail(error,
                    "panel=" + value + " is not one of plain, fm6126a, fm6127");
      }
    } else if (key == "png") {
      settings->png_path = value;
    } else if (key == "scale") {
      if (!ParseInt(value, 1, 64, &settings->png_scale))
        return Fail(error, "scale=" + value + " is not a number in 1..64");
    } else if (key == "vcd") {
      settings->vcd_path = value;
    } else if (key == "vcdframes") {
      if (!ParseInt(value, 0, 1000000, &settings->vcd_frames))
        return Fail(error, "vcdframes=" + value +
                               " is not a number of refreshes (0: all)");
    } else if (key == "rowaddr") {
      // The range leaves out -1, so the default stays the mark of a rowaddr= that was not given.
      if (!ParseInt(value, 0, 4, &settings->row_address_type))
        return Fail(error, "rowaddr=" + value + " is not one of 0..4");
    } else if (key == "root") {
      settings->root = value;
    } else if (key == "refresh") {
      if (!ParseInt(value, 0, 10000, &settings->refresh_hz))
        return Fail(error, "refresh=" + value +
                               " is not a rate in 1..10000 Hz (0: unpaced)");
    }
  }
  // Settings of an output that is not asked for would do nothing.
  if (given.count("scale") && settings->png_path.empty())
    return Fail(error, "scale= sizes the picture of png=, which is not given");
  // The set tells a typed vcdframes=2 from the default 2, which the value alone can't.
  if (given.count("vcdframes") && settings->vcd_path.empty())
    return Fail(error, "vcdframes= cuts the trace of vcd=, which is not given");
  return true;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
