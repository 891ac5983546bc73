// The string copies that the --led-* flag parser hands to option records.
#ifndef RGBMATRIX_OPTIONS_FLAGS_INTERNAL_H
#define RGBMATRIX_OPTIONS_FLAGS_INTERNAL_H

namespace rgb_matrix {
namespace internal {

// A private copy of `value` that lives until the process ends (or until
// ReleaseFlagStringCopies); the records never own their strings.
const char *KeepFlagString(const char *value);

// Frees every copy made so far. Only for a process that holds no record
// filled by the parser any more, such as a fuzz target between inputs.
void ReleaseFlagStringCopies();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_OPTIONS_FLAGS_INTERNAL_H
