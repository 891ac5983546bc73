// The input files of air-file-display as the sensor software might leave
// them: any bytes are read as value tokens and rated. (Drawing arbitrary
// text has its own target.)
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "file-display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using air_file_display::Quantity;
  std::istringstream in(
      std::string(reinterpret_cast<const char *>(data), size));
  std::string pm10 = "0", pm25 = "0", pm1 = "0", co2 = "0";
  std::string *const texts[4] = {&pm10, &pm25, &pm1, &co2};
  air_file_display::ReadTokens(in, texts, 4);
  const Quantity quantities[4] = {Quantity::kPm10, Quantity::kPm25,
                                  Quantity::kPm1, Quantity::kCo2};
  for (int i = 0; i < 4; ++i) {
    if (texts[i]->size() > 256) __builtin_trap();  // Tokens stay bounded.
    air_file_display::RateValue(quantities[i], *texts[i]);
  }
  return 0;
}
