// Each of the six colour sliders moved to one value from the start state: the colours both groups then
// have. Shared by the model's tests and the page's.
#pragma once

#include "compose/bezel_settings.h"

namespace cw::test {

constexpr std::uint8_t kSliderValue = 77;

struct SliderCase {
    int index;
    BezelColour operational;
    BezelColour disabled;
};

inline constexpr SliderCase sliderCases[] = {
    {0, {77, 0, 255}, {0, 0, 0}},   {1, {255, 77, 255}, {0, 0, 0}}, {2, {255, 0, 77}, {0, 0, 0}},
    {3, {255, 0, 255}, {77, 0, 0}}, {4, {255, 0, 255}, {0, 77, 0}}, {5, {255, 0, 255}, {0, 0, 77}},
};

} // namespace cw::test
