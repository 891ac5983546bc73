// The panel test screen drawn on an in-memory canvas.
#include <gtest/gtest.h>

#include "panel-label-test.h"
#include "screen-layouts.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"

namespace {

using testing_support::MemoryCanvas;

TEST(PanelLabelTest, DrawsValuesUnderTheirLabelsWithFixedWords) {
  testing_support::BuildFonts fonts;
  ASSERT_TRUE(fonts.Load());
  // The second row holds the odd values: an empty one, one of multi-byte characters, and one of
  // seven characters, which at 9 columns each takes 63 of the 64 columns.
  const std::string cases[][4] = {{"12", "34", "5", "678"},
                                  {"", "µ₂", "0.00001", "-"}};
  for (const auto &values : cases) {
    MemoryCanvas expected(128, 64), canvas(128, 64);
    testing_support::DrawScreenTexts(
        fonts, screens_testing::PanelLabelTexts(values), &expected);
    const char *const texts[4] = {values[0].c_str(), values[1].c_str(),
                                  values[2].c_str(), values[3].c_str()};
    panel_label_test::DrawPanelLabels(&canvas, fonts.small, fonts.large, texts);
    // An empty result means that the pictures are equal; otherwise the text describes the
    // difference in the failure message.
    EXPECT_EQ(testing_support::ComparePictures(expected, canvas), "")
        << values[0];
  }
}

}  // namespace
