// Fuzz targets drop the library's messages: at tens of thousands of inputs a
// second they would drown the fuzzer's own output.
#ifndef FUZZ_LIBRARY_MESSAGES_H
#define FUZZ_LIBRARY_MESSAGES_H

#include <stdio.h>

// Points the stdio stream stderr at /dev/null and returns that stream. The
// sanitizers and libFuzzer keep reporting on file descriptor 2.
inline FILE *DiscardLibraryMessages() {
  FILE *sink = fopen("/dev/null", "w");
  if (sink != NULL) stderr = sink;
  return sink;
}

#endif  // FUZZ_LIBRARY_MESSAGES_H
