// Where a ratio sits on one bar of the twin gauge and which colour band it falls in. A ratio of 1 is the
// middle of the bar; the bands are symmetric in the ratio (0.6 against 1/0.6, 0.4 against 1/0.4), so a
// sensor that has drifted by the same factor either way shows the same colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cw {

enum class GaugeBand { Green, Orange, Red };

GaugeBand gaugeBand(double value);

// Colour of a band as 0x00BBGGRR: light green, light orange, light red.
std::uint32_t gaugeBandColour(GaugeBand band);

// Distance of the value line from the top edge as a fraction of the bar's height: 0 at the top for a ratio
// of 0, 0.5 for 1, approaching 1 as the ratio grows. Kept inside the bar for any input.
double gaugeLinePosition(double value);

// numerator / denominator rounded to two decimals with halves to the even neighbour, computed on whole
// hundredths so a half is recognised exactly. Nothing when the denominator is 0: the ratio has no value.
std::optional<double> gaugeRatio(std::uint64_t numerator, std::uint64_t denominator);

// A gain is a two-decimal number; its whole hundredths, for gaugeRatio.
std::uint64_t gainHundredths(double gain);

// The colour 0x00BBGGRR written as "&H" + upper-case hexadecimal digits without leading zeros + "&".
std::string colourText(std::uint32_t colour);

const char* gaugeBandName(GaugeBand band);

} // namespace cw
