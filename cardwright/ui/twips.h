// Window sizes and positions are given in twips (1/1440 inch). Qt lays out in device-independent pixels
// at 96 per inch and scales for high-DPI screens itself, so one twip is 1/15 of a pixel.
#pragma once

namespace cw::ui {

constexpr int twipsPerPixel = 15;

constexpr int twips(int value)
{
    return (value + (value >= 0 ? twipsPerPixel / 2 : -twipsPerPixel / 2)) / twipsPerPixel;
}

} // namespace cw::ui
