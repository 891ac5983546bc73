// ParseOptionsFromFlags and PrintMatrixFlags on arbitrary argument vectors.
// Input: one byte of settings, then the arguments separated by NUL bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "led-matrix.h"
#include "library-messages.h"
#include "options-flags-internal.h"

namespace {
// Splits the input into an argument vector, parses it under settings taken from the first byte,
// then checks the argc and argv that come back and prints the resulting options. The sink is
// opened once before the first input; if that fails it stays NULL and printing is skipped.
const size_t kMaxArguments = 64;
FILE *sink = NULL;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  sink = DiscardLibraryMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t settings = data[0];
  std::vector<std::string> storage{"fuzz"};
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
  // Empty arguments are kept: "a" followed by a NUL gives "a" and "". The limit counts the program
  // name, so at most 63 arguments come from the input.
  for (size_t begin = 0;
       begin <= rest.size() && storage.size() < kMaxArguments;) {
    size_t end = rest.find('\0', begin);
    if (end == std::string::npos) end = rest.size();
    storage.push_back(rest.substr(begin, end - begin));
    begin = end + 1;
  }
  // These pointers lead into storage, which must not grow or change from here on.
  std::vector<char *> args;
  for (std::string &s : storage) args.push_back(&s[0]);
  const std::vector<char *> before = args;
  int argc = static_cast<int>(args.size());
  char **argv = args.data();

  rgb_matrix::RGBMatrix::Options options;
  rgb_matrix::RuntimeOptions runtime;
  if (settings & 1) runtime.daemon = -1;
  if (settings & 2) runtime.drop_privileges = -1;
  const bool remove = (settings & 4) != 0;
  const bool parsed = rgb_matrix::ParseOptionsFromFlags(
      &argc, &argv, (settings & 8) ? NULL : &options,
      (settings & 16) ? NULL : &runtime, remove);

  // What stays is a subsequence of what came, program name first.
  if (argc < 1 || argc > static_cast<int>(before.size())) __builtin_trap();
  if (!(parsed && remove) && argc != static_cast<int>(before.size())) {
    __builtin_trap();
  }
  // Pointers are compared, not text, so equal arguments stay distinct. As from only moves forward,
  // p, a, c passes against p, a, b, c, while p, c, a traps.
  size_t from = 0;
  for (int i = 0; i < argc; ++i) {
    while (from < before.size() && before[from] != argv[i]) ++from;
    if (from == before.size()) __builtin_trap();
    ++from;
  }
  if (argv[0] != before[0]) __builtin_trap();

  if (sink != NULL) rgb_matrix::PrintMatrixFlags(sink, options, runtime);
  // No record filled by the parser outlives this input.
  rgb_matrix::internal::ReleaseFlagStringCopies();
  return 0;
}
