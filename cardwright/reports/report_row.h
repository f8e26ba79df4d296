// One row of a two-column report list, as the windows show it and the command line prints it.
#pragma once

#include <string>

namespace cw {

struct ReportRow {
    std::string key;   // identity of the row; empty for spacer rows
    std::string text;  // first column
    std::string value; // second column; empty when there is nothing to show
    bool bold = false; // section header rows
    bool counter = false; // value is a count (in decimal; a list may leave it empty for 0)
};

} // namespace cw
