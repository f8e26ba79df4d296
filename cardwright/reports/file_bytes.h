// Whole-file reads and writes. A replaced file is written beside its target and renamed over it, so a
// failure never leaves a half-written file in place of a good one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace cw {

// The system's error when the file cannot be read or written; these are for callers that show the user its
// number as well as its description.
std::error_code readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
std::error_code replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The same with the error's description in error.
bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error);
bool replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);
bool replaceFileText(const std::filesystem::path& path, const std::string& text, std::string& error);

// How the exports tell the user of a file error: lead, CR LF, "Number: <n>", CR LF, "Description <text>".
std::string fileErrorText(const std::string& lead, const std::error_code& error);

} // namespace cw
