// The --led-* command-line flags: parsing into the option records and the
// help text.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "led-matrix.h"
#include "multiplex-mappers-internal.h"
#include "options-flags-internal.h"
#include "pixel-mapper.h"

namespace rgb_matrix {
namespace internal {
namespace {
// Reachable from a global for the life of the process, so that leak checkers
// see the copies as kept rather than lost.
std::vector<std::unique_ptr<char[]>> *flag_string_copies = NULL;
}  // namespace

// The copy outlives the argument vector it came from, so a record can hold the plain pointer
// without owning it. `value` must not be NULL, since strlen reads it at once; ConsumeString tests
// for that before calling here.
const char *KeepFlagString(const char *value) {
  if (flag_string_copies == NULL) {
    flag_string_copies = new std::vector<std::unique_ptr<char[]>>();
  }
  const size_t length = strlen(value);
  char *copy = new char[length + 1];
  // One byte more than strlen counts, so the terminating null comes along.
  memcpy(copy, value, length + 1);
  // The vector owns the array from here on. When it grows it moves the owning pointers and not the
  // characters, so addresses handed out earlier stay valid.
  flag_string_copies->emplace_back(copy);
  return copy;
}

// Each pointer KeepFlagString returned dangles after this. The vector itself stays allocated and
// takes the next copies; a call before any copy was made does nothing.
void ReleaseFlagStringCopies() {
  if (flag_string_copies != NULL) flag_string_copies->clear();
}

}  // namespace internal

namespace {

const char kFlagPrefix[] = "--led-";
// sizeof counts the terminating null, so 7 - 1 gives the 6 characters that strncmp compares and
// the matchers skip.
const size_t kFlagPrefixLength = sizeof(kFlagPrefix) - 1;

// Walks the argument vector and offers each argument to the flag matchers.
class FlagParser {
 public:
  // Keeps the caller's array by pointer and only reads it; the caller's array is rewritten later,
  // by ParseOptionsFromFlags, from its own list of kept arguments.
  FlagParser(int argc, char **argv) : argc_(argc), argv_(argv), errors_(0) {}

  // Counts missing and malformed values. The matchers still report such flags as consumed, so this
  // count is what makes the whole parse fail in the end.
  int errors() const { return errors_; }

  // --led-<name>=<value> or --led-<name> <value>. Advances *index past a
  // separate value argument.
  bool ConsumeString(const char *name, int *index, const char **result) {
    const char *value;
    // When the name doesn't match, neither *index nor *result has changed, so the next matcher can
    // try the same argument.
    if (!ConsumeValue(name, index, &value)) return false;
    *result = value == NULL ? NULL : internal::KeepFlagString(value);
    // True even when the value was missing: the flag was recognized, *result is then NULL and the
    // error is already counted.
    return true;
  }

  // Leaves *result as it was when the value is missing or malformed, so the record keeps its
  // earlier number while the counted error fails the parse.
  bool ConsumeInt(const char *name, int *index, int *result) {
    const char *value;
    if (!ConsumeValue(name, index, &value)) return false;
    if (value == NULL) return true;
    char *end = NULL;
    const long parsed = strtol(value, &end, 10);
    // The first test is for "--led-rows=": strtol converts nothing there and leaves end on the
    // terminating null, so the second test alone would accept it as 0. The second catches trailing
    // text, such as the x in "32x".
    if (*value == '\0' || *end != '\0') {
      fprintf(stderr,
              "Couldn't parse parameter %s%s=%s (Expected decimal number "
              "but '%s' looks funny)\n",
              kFlagPrefix, name, value, end);
      ++errors_;
      // Consumed despite the error, so the flag isn't reported a second time as unknown, and later
      // arguments still get their own messages.
      return true;
    }
    // Out-of-range numbers saturate so that validation sees them as such
    // instead of a truncated, plausible value.
    if (parsed > INT_MAX) {
      *result = INT_MAX;
    } else if (parsed < INT_MIN) {
      *result = INT_MIN;
    } else {
      *result = static_cast<int>(parsed);
    }
    return true;
  }

  // --led-<name> or --led-no-<name>.
  bool ConsumeBool(const char *name, int index, bool *result) const {
    // The index comes by value because a switch has no separate value argument to step over.
    const char *arg = argv_[index];
    if (strncmp(arg, kFlagPrefix, kFlagPrefixLength) != 0) return false;
    arg += kFlagPrefixLength;
    bool value = true;
    // For "--led-no-inverse" the prefix leaves "no-inverse"; this strips it to "inverse" and turns
    // the answer to false. A name passed in must therefore not begin with "no-" itself.
    if (strncmp(arg, "no-", 3) == 0) {
      value = false;
      arg += 3;
    }
    // The rest must equal the name exactly, so "--led-inverse=1" is no match.
    if (strcmp(arg, name) != 0) return false;
    *result = value;
    return true;
  }

 private:
  // Matches the flag name; *value is NULL (and an error counted) when the
  // value argument is missing.
  bool ConsumeValue(const char *name, int *index, const char **value) {
    const char *arg = argv_[*index];
    if (strncmp(arg, kFlagPrefix, kFlagPrefixLength) != 0) return false;
    arg += kFlagPrefixLength;
    const size_t name_length = strlen(name);
    // Compares just the length of the name, because "=value" may follow it. This is why MatchFlag
    // has to try longer names before the names they begin with.
    if (strncmp(arg, name, name_length) != 0) return false;
    arg += name_length;
    // "--led-rows=64" has "=64" left here and yields "64"; "--led-rows=" yields an empty string,
    // not NULL. With "--led-rows 64" nothing is left, so the next argument is the value and *index
    // moves onto it; the loop in ParseOptionsFromFlags then steps past it.
    if (*arg == '=') {
      *value = arg + 1;
    } else if (*index + 1 < argc_) {
      *index += 1;
      *value = argv_[*index];
    } else {
      fprintf(stderr, "Parameter expected after %s%s\n", kFlagPrefix, name);
      ++errors_;
      *value = NULL;
    }
    return true;
  }

  const int argc_;
  char **const argv_;
  int errors_;
};

// Turns "RGB" into "RBG" by exchanging the second and third characters, whatever they are. A
// sequence of another length, or NULL, passes through unchanged for Validate to reject.
const char *SwapGreenBlue(const char *sequence) {
  if (sequence == NULL || strlen(sequence) != 3) return sequence;
  const char swapped[4] = {sequence[0], sequence[2], sequence[1], '\0'};
  // The local array ends with this call, so the record gets a kept copy.
  return internal::KeepFlagString(swapped);
}

// Tells ParseOptionsFromFlags whether to keep the argument for the program, drop it, or stop at
// once.
enum FlagResult { kNotMatched, kConsumed, kHelpRequested };

// Offers argv[*index] to the flags in their matching order.
FlagResult MatchFlag(FlagParser *parser, int *index, RGBMatrix::Options *mopt,
                     RuntimeOptions *ropt) {
  // Set by ConsumeBool only on a match, so it may be read only inside the branches that follow a
  // true return.
  bool flag;
  // The longer name first: each name also matches the flags it begins.
  if (parser->ConsumeInt("live-picture-interval", index,
                         &mopt->live_picture_interval_ms) ||
      parser->ConsumeString("live-picture", index, &mopt->live_picture) ||
      parser->ConsumeString("gpio-mapping", index, &mopt->hardware_mapping) ||
      parser->ConsumeString("rgb-sequence", index, &mopt->led_rgb_sequence) ||
      parser->ConsumeString("pixel-mapper", index,
                            &mopt->pixel_mapper_config) ||
      parser->ConsumeString("panel-type", index, &mopt->panel_type) ||
      parser->ConsumeInt("rows", index, &mopt->rows) ||
      parser->ConsumeInt("cols", index, &mopt->cols) ||
      parser->ConsumeInt("chain", index, &mopt->chain_length) ||
      parser->ConsumeInt("parallel", index, &mopt->parallel) ||
      parser->ConsumeInt("multiplexing", index, &mopt->multiplexing) ||
      parser->ConsumeInt("brightness", index, &mopt->brightness) ||
      parser->ConsumeInt("scan-mode", index, &mopt->scan_mode) ||
      parser->ConsumeInt("pwm-bits", index, &mopt->pwm_bits) ||
      parser->ConsumeInt("pwm-lsb-nanoseconds", index,
                         &mopt->pwm_lsb_nanoseconds) ||
      parser->ConsumeInt("pwm-dither-bits", index, &mopt->pwm_dither_bits) ||
      parser->ConsumeInt("row-addr-type", index, &mopt->row_address_type) ||
      parser->ConsumeInt("limit-refresh", index,
                         &mopt->limit_refresh_rate_hz) ||
      parser->ConsumeBool("show-refresh", *index, &mopt->show_refresh_rate) ||
      parser->ConsumeBool("inverse", *index, &mopt->inverse_colors)) {
    return kConsumed;
  }
  // Works on the sequence as set so far, so order on the command line counts: a later
  // --led-rgb-sequence replaces the swapped one, and giving this flag twice swaps back. The "no-"
  // form is accepted and changes nothing.
  if (parser->ConsumeBool("swap-green-blue", *index, &flag)) {
    if (flag) mopt->led_rgb_sequence = SwapGreenBlue(mopt->led_rgb_sequence);
    return kConsumed;
  }
  // The option is stored the other way round: "--led-no-hardware-pulse" gives flag false and sets
  // disable_hardware_pulsing to true.
  if (parser->ConsumeBool("hardware-pulse", *index, &flag)) {
    mopt->disable_hardware_pulsing = !flag;
    return kConsumed;
  }
  // "--led-no-help" is consumed without effect.
  if (parser->ConsumeBool("help", *index, &flag)) {
    return flag ? kHelpRequested : kConsumed;
  }
  if (parser->ConsumeInt("slowdown-gpio", index, &ropt->gpio_slowdown)) {
    return kConsumed;
  }
  // A negative setting means the program forbids the flag.
  if (ropt->daemon >= 0 && parser->ConsumeBool("daemon", *index, &flag)) {
    // Stored as 1 or 0, never negative, so a flag can't put the setting into the forbidden state.
    // Where it is forbidden, the test before skips the matcher and the argument ends up reported
    // as unknown.
    ropt->daemon = flag ? 1 : 0;
    return kConsumed;
  }
  if (ropt->drop_privileges >= 0 &&
      parser->ConsumeBool("drop-privs", *index, &flag)) {
    ropt->drop_privileges = flag ? 1 : 0;
    return kConsumed;
  }
  if (parser->ConsumeString("drop-priv-user", index, &ropt->drop_priv_user) ||
      parser->ConsumeString("drop-priv-group", index, &ropt->drop_priv_group)) {
    return kConsumed;
  }
  return kNotMatched;
}

const char *OrNull(const char *s) { return s == NULL ? "(null)" : s; }

std::string QuotedPixelMapperNames() {
  std::string result;
  for (const std::string &name : GetAvailablePixelMappers()) {
    if (!result.empty()) result.append(", ");
    result.append("\"").append(name).append("\"");
  }
  return result;
}

}  // namespace

// Offers each argument to MatchFlag and writes values straight into the records, so a later flag
// overrides an earlier one. On false the records may already hold some new values, but *argc and
// the argument array are untouched, because they are rewritten only after the whole scan
// succeeded.
bool ParseOptionsFromFlags(int *argc, char ***argv,
                           RGBMatrix::Options *m_opt_in,
                           RuntimeOptions *rt_opt_in,
                           bool remove_consumed_options) {
  if (argc == NULL || argv == NULL || (*argv == NULL && *argc > 0)) {
    fprintf(stderr, "Called ParseOptionsFromFlags() without argc/argv\n");
    return false;
  }
  // Scratch records only where the caller gave none: the runtime defaults
  // detect the board.
  std::unique_ptr<RGBMatrix::Options> scratch_matrix;
  std::unique_ptr<RuntimeOptions> scratch_runtime;
  // Flags for a record the caller left out are still checked and consumed; their values go to the
  // scratch record and vanish with it on return.
  RGBMatrix::Options *mopt = m_opt_in;
  RuntimeOptions *ropt = rt_opt_in;
  if (mopt == NULL) {
    scratch_matrix.reset(new RGBMatrix::Options());
    mopt = scratch_matrix.get();
  }
  if (ropt == NULL) {
    scratch_runtime.reset(new RuntimeOptions());
    ropt = scratch_runtime.get();
  }

  const int count = *argc;
  char **const args = *argv;
  std::vector<char *> kept;
  // The program name is kept without being looked at.
  if (count > 0) kept.push_back(args[0]);
  FlagParser parser(count, args);
  // MatchFlag may move i onto a separate value, which this increment then passes.
  for (int i = 1; i < count; ++i) {
    // The "--" is kept too: "prog --led-rows=16 -- x" becomes "prog -- x".
    if (strcmp(args[i], "--") == 0) {
      // Everything from here on belongs to the program.
      kept.insert(kept.end(), args + i, args + count);
      break;
    }
    switch (MatchFlag(&parser, &i, mopt, ropt)) {
      case kConsumed:
        // Goes on with the for loop, so the argument is not kept; the break below leaves only the
        // switch and reaches the code that keeps it.
        continue;
      case kHelpRequested:
        return false;
      case kNotMatched:
        break;
    }
    // Only a warning: the argument stays in the list and no error is counted. An unmatched
    // argument has not moved i, so args[i] is still the one that was offered.
    if (strncmp(args[i], kFlagPrefix, kFlagPrefixLength) == 0) {
      fprintf(stderr, "Option %s starts with %s but it is unknown. Typo?\n",
              args[i], kFlagPrefix);
    }
    kept.push_back(args[i]);
  }
  // Tested after the loop so that one run reports all bad values.
  if (parser.errors() > 0) return false;
  if (remove_consumed_options) {
    // The kept list is never longer than the array and holds the pointers themselves, so writing
    // from the front loses nothing. From {prog, --led-rows, 16, file} the array starts {prog,
    // file, NULL} and *argc is 2.
    for (size_t i = 0; i < kept.size(); ++i) args[i] = kept[i];
    // Like main's argv, the shorter list ends in a null pointer.
    if (kept.size() < static_cast<size_t>(count)) args[kept.size()] = NULL;
    *argc = static_cast<int>(kept.size());
  }
  return true;
}

// Shows the values in the given records as the defaults, so a program that presets options gets
// help that fits them. Switches appear in the form that would change the present setting.
void PrintMatrixFlags(FILE *out, const RGBMatrix::Options &d,
                      const RuntimeOptions &r) {
  const std::string muxers =
      CreateAvailableMultiplexString(internal::GetRegisteredMultiplexMappers());
  // Numbers run from 0 for direct up to the count of mappers, the same range Validate accepts.
  const int mux_count =
      static_cast<int>(internal::GetRegisteredMultiplexMappers().size());
  // Continuation lines line up under the descriptions.
  const char *const more = "\t                            ";
  fprintf(out,
          "\t--led-gpio-mapping=<name> : Name of GPIO mapping used. Default "
          "\"%s\"\n",
          OrNull(d.hardware_mapping));
  fprintf(out,
          "\t--led-rows=<rows>         : Panel rows. Typically 8, 16, 32 or "
          "64. (Default: %d).\n",
          d.rows);
  fprintf(out,
          "\t--led-cols=<cols>         : Panel columns. Typically 32 or 64. "
          "(Default: %d).\n",
          d.cols);
  fprintf(out,
          "\t--led-chain=<chained>     : Number of daisy-chained panels. "
          "(Default: %d).\n",
          d.chain_length);
  fprintf(out,
          "\t--led-parallel=<parallel> : Parallel chains. range=1..3 "
          "(Default: %d).\n",
          d.parallel);
  fprintf(out,
          "\t--led-multiplexing=<0..%d> : Mux type: 0=direct; %s (Default: "
          "0)\n",
          mux_count, muxers.c_str());
  fprintf(out,
          "\t--led-pixel-mapper        : Semicolon-separated list of "
          "pixel-mappers to arrange pixels.\n"
          "%sOptional params after a colon e.g. \"U-mapper;Rotate:90\"\n"
          "%sAvailable: %s. Default: \"\"\n",
          more, more, QuotedPixelMapperNames().c_str());
  fprintf(out, "\t--led-pwm-bits=<1..%d>    : PWM bits (Default: %d).\n", 11,
          d.pwm_bits);
  fprintf(out,
          "\t--led-brightness=<percent>: Brightness in percent (Default: "
          "%d).\n",
          d.brightness);
  fprintf(out,
          "\t--led-scan-mode=<0..1>    : 0 = progressive; 1 = interlaced "
          "(Default: %d).\n",
          d.scan_mode);
  fprintf(out,
          "\t--led-row-addr-type=<0..4>: 0 = default; 1 = AB-addressed "
          "panels; 2 = direct row select; 3 = ABC-addressed panels; 4 = ABC "
          "Shift + DE direct (Default: 0).\n");
  // With the option off this prints "--led-show-refresh" and "Show refresh rate."; with it on,
  // "--led-no-show-refresh" and "Don't show refresh rate."
  fprintf(out, "\t--led-%sshow-refresh        : %show refresh rate.\n",
          d.show_refresh_rate ? "no-" : "",
          d.show_refresh_rate ? "Don't s" : "S");
  fprintf(out,
          "\t--led-limit-refresh=<Hz>  : Limit refresh rate to this frequency "
          "in Hz. Useful to keep a\n"
          "%sconstant refresh rate on loaded system. 0=no limit. Default: "
          "%d\n",
          more, d.limit_refresh_rate_hz);
  fprintf(out,
          "\t--led-live-picture=<file.png> : Keep a picture of what the panel "
          "shows, and a\n"
          "%sstatus file beside it (.json), for a web page. Default: off\n",
          more);
  fprintf(out,
          "\t--led-live-picture-interval=<ms> : At most one new live picture "
          "per interval,\n"
          "%s100..3600000 milliseconds. Default: %d\n",
          more, d.live_picture_interval_ms);
  fprintf(out,
          "\t--led-%sinverse             : Switch if your matrix has inverse "
          "colors %s.\n",
          d.inverse_colors ? "no-" : "", d.inverse_colors ? "off" : "on");
  fprintf(out,
          "\t--led-rgb-sequence        : Switch if your matrix has led colors "
          "swapped (Default: \"RGB\")\n");
  fprintf(out,
          "\t--led-pwm-lsb-nanoseconds : PWM Nanoseconds for LSB (Default: "
          "%d)\n",
          d.pwm_lsb_nanoseconds);
  fprintf(out,
          "\t--led-pwm-dither-bits=<0..2> : Time dithering of lower bits "
          "(Default: 0)\n");
  // The test is reversed against the other switches because the field says "disable": false means
  // pulses are in use, so the "no-" form is offered.
  fprintf(out,
          "\t--led-%shardware-pulse   : %sse hardware pin-pulse generation.\n",
          d.disable_hardware_pulsing ? "" : "no-",
          d.disable_hardware_pulsing ? "U" : "Don't u");
  fprintf(out,
          "\t--led-panel-type=<name>   : Needed to initialize special panels. "
          "Supported: 'FM6126A', 'FM6127'\n");
  fprintf(out,
          "\t--led-slowdown-gpio=<0..4>: Slowdown GPIO. Needed for faster "
          "Pis/slower panels (Default: %d (2 on Pi4, 1 other)).\n",
          r.gpio_slowdown);
  // A negative setting hides the flag here just as MatchFlag refuses it.
  if (r.daemon >= 0) {
    fprintf(out,
            "\t--led-%sdaemon              : %sake the process run in the "
            "background as daemon.\n",
            r.daemon != 0 ? "no-" : "", r.daemon != 0 ? "Don't m" : "M");
  }
  // The user and group lines depend on the same setting, as they describe what the drop does.
  if (r.drop_privileges >= 0) {
    fprintf(out,
            "\t--led-%sdrop-privs       : %srop privileges from 'root' after "
            "initializing the hardware.\n",
            r.drop_privileges != 0 ? "no-" : "",
            r.drop_privileges != 0 ? "Don't d" : "D");
    fprintf(out,
            "\t--led-drop-priv-user      : Drop privileges to this username or "
            "UID (Default: '%s')\n",
            OrNull(r.drop_priv_user));
    fprintf(
        out,
        "\t--led-drop-priv-group     : Drop privileges to this groupname or "
        "GID (Default: '%s')\n",
        OrNull(r.drop_priv_group));
  }
}

}  // namespace rgb_matrix
