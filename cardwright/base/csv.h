// The one rule for a cell of every CSV file the program writes (the log list, calibration data,
// transaction statistics, statistics results): RFC 4180 quoting where the text needs it.
#pragma once

#include <string>

namespace cw {

// The cell as written: quoted, with inner quotes doubled, when it holds a comma, a double quote or a line
// break (texts on a card are free bytes, and one holding a separator must not split into two columns);
// otherwise the text as it is.
std::string csvField(const std::string& text);

} // namespace cw
