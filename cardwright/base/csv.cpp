/*
 * Quotes a cell only when a character in it would upset the row: 5" becomes "5""", and plain text
 * passes unchanged.
 */
#include "base/csv.h"

#include <algorithm>

namespace cw {

std::string csvField(const std::string& text)
{
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (plain)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace cw
