/*
 * Turns a measured value into the word, colour and text a dashboard shows. RuleOf picks one table
 * per quantity, holding both class bounds and decimals, and Rate and ValueText each read what they
 * need from it. ReadingText and RateReading pass a present value on to those two and answer an
 * absent one themselves, so no number is ever made up for it.
 */
#include "station-rating.h"

#include <iomanip>
#include <sstream>

#include "screen-style.h"

namespace station {

namespace {

struct RatingClass {
  float below;  // Not read for the last class.
  Rating rating;
};

struct QuantityRule {
  int decimals;
  int classes;
  // Bounds must rise from entry to entry, since Rate stops at the first one above the value. Only
  // the first `classes` entries count; kCo2 fills three and leaves the fourth unused.
  RatingClass rising[4];
};

const QuantityRule &RuleOf(Quantity quantity) {
  // Made at the first call, never during static initialisation, so that the
  // colours it copies are there.
  static const QuantityRule kPm10 = {1,
                                     4,
                                     {{15, {"BON", kGreen}},
                                      {30, {"MOYEN", kYellow}},
                                      {75, {"DEGRADE", kOrange}},
                                      {0, {"MAUVAIS", kRed}}}};
  static const QuantityRule kFineParticles = {1,
                                              4,
                                              {{10, {"BON", kGreen}},
                                               {20, {"MOYEN", kYellow}},
                                               {50, {"DEGRADE", kOrange}},
                                               {0, {"MAUVAIS", kRed}}}};
  static const QuantityRule kCo2 = {0,
                                    3,
                                    {{800, {"BON", kGreen}},
                                     {1500, {"AERER SVP", kOrange}},
                                     {0, {"AERER VITE", kRed}}}};
  switch (quantity) {
    case Quantity::kPm10:
      return kPm10;
    case Quantity::kCo2:
      return kCo2;
    case Quantity::kPm25:
    case Quantity::kPm1:
      // Both leave the switch for the table they share.
      break;
  }
  return kFineParticles;
}

}  // namespace

Rating Rate(Quantity quantity, float value) {
  const QuantityRule &rule = RuleOf(quantity);
  const int last = rule.classes - 1;
  for (int i = 0; i < last; ++i) {
    if (value < rule.rising[i].below) return rule.rising[i].rating;
  }
  return rule.rising[last].rating;
}

std::string ValueText(Quantity quantity, float value) {
  std::ostringstream text;
  // Only the text is rounded, not the rated value: CO2 at 1499.6 reads "1500" but still rates
  // AERER SVP, because 1499.6 < 1500.
  text << std::fixed << std::setprecision(RuleOf(quantity).decimals) << value;
  return text.str();
}

std::string ReadingText(Quantity quantity, const Reading &reading) {
  return reading ? ValueText(quantity, *reading) : std::string();
}

Rating RateReading(Quantity quantity, const Reading &reading) {
  return reading ? Rate(quantity, *reading)
                 : Rating{"", rgb_matrix::Color(0, 0, 0)};
}

}  // namespace station
