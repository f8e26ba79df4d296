// Whole-file reads and writes. A replaced file is written beside its target and renamed over it, so a
// failure never leaves a half-written file in place of a good one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace cw {

bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error);
bool replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);
bool replaceFileText(const std::filesystem::path& path, const std::string& text, std::string& error);

} // namespace cw
