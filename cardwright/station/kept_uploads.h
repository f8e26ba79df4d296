// Every successful upload is kept as a raw record file of its own in "uploads" under the data folder,
// named from the first validator serial number on the card, the card kind and the local date and time
// of the upload: "128539-log-2026-12-17T10-42-05.nrc". tmpRecords.rec is replaced by the next upload; a
// kept file never is.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace cw {

inline constexpr const char* kKeptUploadsFolder = "uploads";

// The local date and time; tests give a clock of their own.
using LocalClock = std::function<std::tm()>;
std::tm localNow();

// "<serial>-<kind>-<YYYY-MM-DD>T<HH-MM-SS>"; "unknown" stands for a card without a serial number.
std::string keptUploadStem(std::optional<std::uint32_t> serial, const std::string& kind, const std::tm& when);

// Writes bytes as <folder>/<stem>.nrc, or <stem>-2.nrc, <stem>-3.nrc ... when that name is taken: an
// existing file is never replaced. The folder is made when missing. The path written, or nothing with
// the reason in error.
std::optional<std::filesystem::path> keepUploadFile(const std::filesystem::path& folder, const std::string& stem,
                                                    std::span<const std::uint8_t> bytes, std::string& error);

} // namespace cw
