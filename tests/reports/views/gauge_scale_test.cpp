/*
 * Pins down the arithmetic behind a gauge as tables of inputs and results. A ratio of two integers
 * is rounded to hundredths, then mapped to a line position from 0 to 1 and to a coloured band, and
 * colours are written out as text. The functions are called directly and the tests share no state,
 * so their order does not matter.
 */
#include "reports/gauge_scale.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

struct GaugeCase {
    double value;
    double position;
    GaugeBand band;
};

TEST(GaugeScale, PositionAndBandFollowTheRatio)
{
    // Up to 1 the position is value / 2, above it 0.5 + (1 - 1 / value) / 2: 4.0 gives 0.5 + 0.75
    // / 2 = 0.875. Orange starts at 0.4 and green at 0.6; 2.5 is still orange and 2.51 red.
    const GaugeCase cases[] = {
        {0.0, 0.0, GaugeBand::Red},          {0.39, 0.195, GaugeBand::Red},
        {0.4, 0.2, GaugeBand::Orange},       {0.5, 0.25, GaugeBand::Orange},
        {0.59, 0.295, GaugeBand::Orange},    {0.6, 0.3, GaugeBand::Green},
        {1.0, 0.5, GaugeBand::Green},        {1.0 / 0.6, 0.7, GaugeBand::Green},
        {1.67, 0.5 + (1 - 1 / 1.67) / 2, GaugeBand::Orange},
        {2.0, 0.75, GaugeBand::Orange},      {2.5, 0.8, GaugeBand::Orange},
        {2.51, 0.5 + (1 - 1 / 2.51) / 2, GaugeBand::Red},
        {4.0, 0.875, GaugeBand::Red},
    };
    for (const GaugeCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(gaugeLinePosition(c.value), c.position, 1e-12);
        EXPECT_EQ(gaugeBand(c.value), c.band);
    }
}

TEST(GaugeScale, PositionStaysInsideTheBar)
{
    EXPECT_EQ(gaugeLinePosition(-3.0), 0.0);
    EXPECT_LT(gaugeLinePosition(1000.0), 1.0);
    // 1 / infinity is 0, so only here is the end of the bar reached; 1000 gives 0.9995.
    EXPECT_EQ(gaugeLinePosition(std::numeric_limits<double>::infinity()), 1.0);
}

TEST(GaugeScale, BandColoursInBgrNotation)
{
    // Blue is the high byte and red the low one: 0xC0E0FF is blue C0, green E0, red FF.
    EXPECT_EQ(gaugeBandColour(GaugeBand::Green), 0xC0FFC0u);
    EXPECT_EQ(gaugeBandColour(GaugeBand::Orange), 0xC0E0FFu);
    EXPECT_EQ(gaugeBandColour(GaugeBand::Red), 0xC0C0FFu);
}

TEST(GaugeScale, RatioRoundsHalvesToEven)
{
    // Eighths are exact in binary, so 0.125 and 0.375 are true ties.
    struct {
        std::uint64_t num, den;
        double expected;
    } const cases[] = {
        {1, 8, 0.12},     // 0.125 -> even neighbour below
        {3, 8, 0.38},     // 0.375 -> even neighbour above
        {2, 3, 0.67},     {200, 200, 1.0},
        {381, 100, 3.81}, // altGain 3.81 over gain 1.00
        {255, 1, 255.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        ASSERT_TRUE(gaugeRatio(c.num, c.den).has_value());
        EXPECT_DOUBLE_EQ(*gaugeRatio(c.num, c.den), c.expected);
    }
    // A zero divisor gives an empty optional, not infinity.
    EXPECT_FALSE(gaugeRatio(5, 0).has_value());
}

TEST(GaugeScale, GainHundredthsAreExact)
{
    EXPECT_EQ(gainHundredths(3.81), 381u);
    EXPECT_EQ(gainHundredths(238.24), 23824u);
    EXPECT_EQ(gainHundredths(0.0), 0u);
}

TEST(GaugeScale, ColourTextHasNoLeadingZeros)
{
    EXPECT_EQ(colourText(0xFFFFFF), "&HFFFFFF&");
    EXPECT_EQ(colourText(0xFF0000), "&HFF0000&");
    EXPECT_EQ(colourText(0xC0), "&HC0&");
    EXPECT_EQ(colourText(0), "&H0&");
}

} // namespace
} // namespace cw
