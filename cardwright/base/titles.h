// Titles of the program's message boxes: the product name for most, the short program title where the
// program speaks of itself.
#pragma once

namespace cw {

inline constexpr const char* productTitle = "Cardwright";
inline constexpr const char* programTitle = "cardwright";

} // namespace cw
