// File dialog filters. The program writes them the Windows way, "Description pattern|pattern" pairs
// chained with "|", patterns of one pair separated by ";". Qt reads patterns only inside parentheses,
// separated by spaces, and chains filters with ";;".
#pragma once

#include <cstddef>
#include <string>

namespace cw::ui {

// "TK log Records *.nrc|*.nrc" -> "TK log Records (*.nrc)";
// "Bezel *.rbz|*.rbz|Dataset *.bv1;*.bv2|*.bv1;*.bv2" -> "Bezel (*.rbz);;Dataset (*.bv1 *.bv2)".
// A description that ends with its own patterns drops them, so the label does not show them twice.
// A filter without "|" is handed on unchanged; a last description without patterns is left out.
std::string qtNameFilters(const std::string& filter);

// The extension that the index-th filter's first pattern names, without its dot: "nrc" for filter 0 of
// "TK log Records *.nrc|*.nrc"; empty when that pattern names none ("*.*", "*") or there is no such filter.
std::string filterExtension(const std::string& filter, std::size_t index);

// A file name typed without extension takes the chosen filter's, so the file shows under that filter when
// it is opened again: "/data/day1" -> "/data/day1.nrc". A name with an extension of its own is kept.
std::string withFilterExtension(const std::string& path, const std::string& filter, std::size_t index);

} // namespace cw::ui
