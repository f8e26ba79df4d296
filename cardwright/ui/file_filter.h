// File dialog filters. The program writes them the Windows way, "Description pattern|pattern" pairs
// chained with "|", patterns of one pair separated by ";". Qt reads patterns only inside parentheses,
// separated by spaces, and chains filters with ";;".
#pragma once

#include <string>

namespace cw::ui {

// "TK log Records *.nrc|*.nrc" -> "TK log Records (*.nrc)";
// "Bezel *.rbz|*.rbz|Dataset *.bv1;*.bv2|*.bv1;*.bv2" -> "Bezel (*.rbz);;Dataset (*.bv1 *.bv2)".
// A description that ends with its own patterns drops them, so the label does not show them twice.
// A filter without "|" is handed on unchanged; a last description without patterns is left out.
std::string qtNameFilters(const std::string& filter);

} // namespace cw::ui
