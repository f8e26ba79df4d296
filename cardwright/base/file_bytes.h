// Whole-file reads and writes. A replaced file is written beside its target and renamed over it, so a
// failure never leaves a half-written file in place of a good one.
#pragma once

#include "vlplink/portmap/checked_file.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace cw {

// What a kind of file is called in messages and the largest size a file of that kind can sensibly have; a
// larger file is refused before anything of it is read.
struct FileKind {
    const char* name;
    std::uint64_t largest;
};
// A raw record file holds a header block, at most the card's 8190 records and its end block: 8 MiB.
inline constexpr FileKind kRawRecordFileKind{"raw record file", (8190 + 2) * 1024};
// Whatever goes onto a card cannot be larger than the card.
inline constexpr FileKind kCardFileKind{"card file", 8 * 1024 * 1024};
inline constexpr FileKind kDatasetFileKind{"dataset file", 8 * 1024 * 1024};
// The bound the download engine reads firmware images up to.
inline constexpr FileKind kFirmwareFileKind{"firmware image", vlp::files::kLargestImageFile};
// Any other file the program reads (logs, exports, option files).
inline constexpr FileKind kAnyFileKind{"file", 64 * 1024 * 1024};

// Only regular files are read, opened without blocking: a folder, FIFO or device is refused at once. A
// folder gives the system's EISDIR and a file larger than its kind EFBIG; a FIFO, device or socket has no
// system error, so it gives this reader's own, from fileReadCategory().
enum class FileReadError { notRegular = 1 };
const std::error_category& fileReadCategory();

// The system's error when the file cannot be read or written; these are for callers that show the user its
// number as well as its description.
std::error_code readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                              const FileKind& kind = kAnyFileKind);
std::error_code replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The same with the error's description in error; a file that is no regular file or too large is named in it
// ("<file> is not a regular file").
bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   const FileKind& kind = kAnyFileKind);
bool replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);
bool replaceFileText(const std::filesystem::path& path, const std::string& text, std::string& error);

// Temporaries ("<file>.tmp<pid>-<n>") in folder that a writer left when it died before its rename (their
// process is gone) are removed; those of a living process, this one included, are left to their writer.
// Every replace sweeps its destination folder after its own rename.
void removeStaleTemporaries(const std::filesystem::path& folder);

// How the exports tell the user of a file error: lead, CR LF, "Number: <n>", CR LF, "Description <text>".
std::string fileErrorText(const std::string& lead, const std::error_code& error);

} // namespace cw
