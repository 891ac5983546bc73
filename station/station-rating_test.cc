/*
 * Checks the ratings and texts against tables of expected results. The first test walks values on
 * and around the class bounds, the second covers rounding and decimals, and the third separates a
 * reading that is absent from one that is 0. Each table row is independent, and the checks do not
 * abort, so one run reports all the rows that fail.
 */
#include "station-rating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using station::Quantity;

struct Rgb {
  int r, g, b;
};
// Spelled out as numbers instead of taken from the code under test, so that a changed shade in a
// rating fails here.
const Rgb kGreen{0, 255, 0}, kYellow{255, 255, 0}, kOrange{255, 165, 0},
    kRed{255, 0, 0};

TEST(StationRating, WordAndColourByValue) {
  const float nan = std::nanf("");
  // Rows come in pairs around a bound where they can: 14.99 is still BON and 15 already MOYEN,
  // which would catch a less-than turned into less-or-equal. The NaN rows guard against an
  // unusable value showing as green.
  const struct {
    Quantity quantity;
    float value;
    const char *word;
    Rgb color;
  } cases[] = {
      {Quantity::kPm10, -1, "BON", kGreen},
      {Quantity::kPm10, 14.99f, "BON", kGreen},
      {Quantity::kPm10, 15, "MOYEN", kYellow},
      {Quantity::kPm10, 29.99f, "MOYEN", kYellow},
      {Quantity::kPm10, 30, "DEGRADE", kOrange},
      {Quantity::kPm10, 74.9f, "DEGRADE", kOrange},
      {Quantity::kPm10, 75, "MAUVAIS", kRed},
      {Quantity::kPm10, nan, "MAUVAIS", kRed},
      {Quantity::kPm25, 9.99f, "BON", kGreen},
      {Quantity::kPm25, 10, "MOYEN", kYellow},
      {Quantity::kPm25, 20, "DEGRADE", kOrange},
      {Quantity::kPm25, 49.9f, "DEGRADE", kOrange},
      {Quantity::kPm25, 50, "MAUVAIS", kRed},
      {Quantity::kPm25, nan, "MAUVAIS", kRed},
      {Quantity::kPm1, 9.99f, "BON", kGreen},
      {Quantity::kPm1, 10, "MOYEN", kYellow},
      {Quantity::kPm1, 19.99f, "MOYEN", kYellow},
      {Quantity::kPm1, 20, "DEGRADE", kOrange},
      {Quantity::kPm1, 50, "MAUVAIS", kRed},
      {Quantity::kPm1, INFINITY, "MAUVAIS", kRed},
      {Quantity::kCo2, 0, "BON", kGreen},
      {Quantity::kCo2, 799.9f, "BON", kGreen},
      {Quantity::kCo2, 800, "AERER SVP", kOrange},
      {Quantity::kCo2, 1499, "AERER SVP", kOrange},
      {Quantity::kCo2, 1500, "AERER VITE", kRed},
      {Quantity::kCo2, nan, "AERER VITE", kRed},
  };
  for (const auto &c : cases) {
    const station::Rating rating = station::Rate(c.quantity, c.value);
    // Names the failing row; the quantity appears as its enumerator's number, so kCo2 prints as 3.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.quantity)) + " " +
                 std::to_string(c.value));
    // Compares characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(c.word, rating.word);
    EXPECT_EQ(c.color.r, rating.color.r);
    EXPECT_EQ(c.color.g, rating.color.g);
    EXPECT_EQ(c.color.b, rating.color.b);
  }
}

TEST(StationRating, ValueTexts) {
  // 19.96 carries over into "20.0", while 900.4 and 1499.6 round down and up to whole numbers.
  const struct {
    Quantity quantity;
    float value;
    const char *text;
  } cases[] = {
      {Quantity::kPm10, 12.5f, "12.5"}, {Quantity::kPm25, 0, "0.0"},
      {Quantity::kPm1, 7.34f, "7.3"},   {Quantity::kPm25, 19.96f, "20.0"},
      {Quantity::kPm10, -1, "-1.0"},    {Quantity::kCo2, 415, "415"},
      {Quantity::kCo2, 900.4f, "900"},  {Quantity::kCo2, 1499.6f, "1500"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.text, station::ValueText(c.quantity, c.value)) << c.value;
  }
}

// Nothing read shows nothing: no text, no word; a value read (0 included)
// shows as every value does.
TEST(StationRating, ReadingsNotYetReadShowNothing) {
  // One quantity with a decimal and one without.
  for (Quantity quantity : {Quantity::kPm10, Quantity::kCo2}) {
    const station::Rating none = station::RateReading(quantity, std::nullopt);
    EXPECT_STREQ("", none.word);
    EXPECT_EQ("", station::ReadingText(quantity, std::nullopt));
  }
  // Presence decides, not the number: a test of the value itself would treat this 0 as nothing
  // read.
  EXPECT_EQ("0.0", station::ReadingText(Quantity::kPm25, 0.0f));
  EXPECT_STREQ("BON", station::RateReading(Quantity::kPm25, 0.0f).word);
  EXPECT_EQ("1500", station::ReadingText(Quantity::kCo2, 1500.0f));
  EXPECT_STREQ("AERER VITE",
               station::RateReading(Quantity::kCo2, 1500.0f).word);
}

}  // namespace
