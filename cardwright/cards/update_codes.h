// The update-code files: the validator maker's programs that update, initialisation and statistics cards
// carry. None ship with the program; app/locations names the folders they are looked for in, and a file
// is taken from the first folder that holds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw {

using Bytes = std::vector<std::uint8_t>;
using FolderList = std::vector<std::filesystem::path>;

inline constexpr const char* kUpdateCodesVariable = "CARDWRIGHT_UPDATE_CODES";
inline constexpr std::size_t kUpdateCodeRounding = 4096;

// The first folder in folders that holds name; nothing when none does.
std::optional<std::filesystem::path> FindUpdateCode(const std::string& name, const FolderList& folders);
// As FindUpdateCode, else the path in the first folder (for callers that report the missing file later).
std::filesystem::path UpdateCodePath(const std::string& name, const FolderList& folders);

// "<name> was not found in: <folder>, <folder>."
std::string MissingUpdateCodeText(const std::string& name, const FolderList& folders);

// Zero bytes added up to the next multiple of 4096; a length that is one already is kept.
void PadUpdateCode(Bytes& bytes);

// Reads the file whole and pads it; nothing, with the reason for the user in error, when it is missing
// or unreadable.
std::optional<Bytes> ReadUpdateCode(const std::string& name, const FolderList& folders, std::string& error);

} // namespace cw
