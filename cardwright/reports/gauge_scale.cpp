/*
 * Places a ratio on a gauge bar and gives it a colour band, with the band's colour and name.
 * gaugeRatio and gainHundredths work in whole hundredths to form a ratio that gaugeBand and
 * gaugeLinePosition can take.
 */
#include "reports/gauge_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cw {

GaugeBand gaugeBand(double value)
{
    if (value <= 1.0) {
        if (value >= 0.6)
            return GaugeBand::Green;
        return value >= 0.4 ? GaugeBand::Orange : GaugeBand::Red;
    }
    // NaN fails every comparison and ends as Red, although gaugeLinePosition puts it at the
    // middle.
    if (value <= 1.0 / 0.6)
        return GaugeBand::Green;
    return value <= 2.5 ? GaugeBand::Orange : GaugeBand::Red;
}

std::uint32_t gaugeBandColour(GaugeBand band)
{
    switch (band) {
    case GaugeBand::Green:
        return 0xC0FFC0;
    case GaugeBand::Orange:
        return 0xC0E0FF;
    case GaugeBand::Red:
        break;
    }
    return 0xC0C0FF;
}

double gaugeLinePosition(double value)
{
    if (std::isnan(value))
        return 0.5;
    // Reciprocal ratios lie equally far from the middle: 0.5 gives 0.25 and 2 gives 0.75.
    const double position = value <= 1.0 ? value / 2.0 : 0.5 + (1.0 - 1.0 / value) / 2.0;
    return std::clamp(position, 0.0, 1.0);
}

std::optional<double> gaugeRatio(std::uint64_t numerator, std::uint64_t denominator)
{
    if (denominator == 0)
        return std::nullopt;
    const std::uint64_t scaled = numerator * 100;
    std::uint64_t hundredths = scaled / denominator;
    const std::uint64_t rest = scaled % denominator;
    // 1/8 leaves 12 rest 4, an exact half with 12 even, so 0.12; 3/8 leaves 37 rest 4, and the odd
    // 37 goes up to 0.38.
    if (2 * rest > denominator || (2 * rest == denominator && (hundredths & 1) != 0))
        ++hundredths;
    return static_cast<double>(hundredths) / 100.0;
}

std::uint64_t gainHundredths(double gain)
{
    // Rounding is needed because 1.15 * 100.0 comes out just under 115, and a plain cast would
    // give 114.
    return gain > 0.0 ? static_cast<std::uint64_t>(std::llround(gain * 100.0)) : 0;
}

std::string colourText(std::uint32_t colour)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(colour));
    return std::string("&H") + digits + "&";
}

const char* gaugeBandName(GaugeBand band)
{
    switch (band) {
    case GaugeBand::Green:
        return "green";
    case GaugeBand::Orange:
        return "orange";
    case GaugeBand::Red:
        break;
    }
    return "red";
}

} // namespace cw
