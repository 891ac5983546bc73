// How the station rates and writes its measurements: for each quantity the
// classes (upper bound, French word, colour) and the decimals of its text.
#ifndef STATION_STATION_RATING_H
#define STATION_STATION_RATING_H

#include <optional>
#include <string>

#include "led-matrix.h"

namespace station {

enum class Quantity { kPm10, kPm25, kPm1, kCo2 };

// A class of a quantity: its word and the colour it is shown in.
struct Rating {
  const char *word;
  rgb_matrix::Color color;
};

// The rating of `value`: the first class whose bound the value is below
// (a strict less-than, in rising order); a value below none, NaN included,
// gets the last class.
//   PM10         BON < 15 <= MOYEN < 30 <= DEGRADE < 75 <= MAUVAIS
//   PM2.5, PM1   BON < 10 <= MOYEN < 20 <= DEGRADE < 50 <= MAUVAIS
//   CO2          BON < 800 <= AERER SVP < 1500 <= AERER VITE
// Green, yellow, orange and red in that order; CO2 has no yellow class.
Rating Rate(Quantity quantity, float value);

// The value in fixed-point notation as the dashboards show it: one decimal
// for particulates (12.5), none for CO2 (415), rounded as streams round.
std::string ValueText(Quantity quantity, float value);

// A quantity's value on a dashboard: none until it has been read. Nothing
// read must never show as a measurement (0 is a green "BON").
using Reading = std::optional<float>;

// What a dashboard shows of a reading: ValueText and Rate, and for none an
// empty text and a rating without a word (in black), so that the quadrant
// keeps only its label.
std::string ReadingText(Quantity quantity, const Reading &reading);
Rating RateReading(Quantity quantity, const Reading &reading);

}  // namespace station

#endif  // STATION_STATION_RATING_H
