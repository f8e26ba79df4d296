// The whole read of a file the programs are handed. It is opened without blocking, so a FIFO or a device
// never stalls the reader; only a regular file is read, and never more of it than the caller's bound.
#pragma once

#include <cstdint>
#include <vector>

namespace vlp::files {

enum class ReadStatus {
    Read,        // bytes hold the whole file
    OpenFailed,  // error holds the errno of the open
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // size holds the size found, more than the bound
    ReadFailed,  // error holds the errno of the read
};

struct ReadOutcome {
    ReadStatus status = ReadStatus::Read;
    int error = 0;
    std::uint64_t size = 0;
};

// The largest firmware image the download engine reads: an old block image counts at most 65535 blocks of
// 128 bytes (8 MiB), and no firmware the programmer flashes comes near twice that.
inline constexpr std::uint64_t kLargestImageFile = 16u << 20;

// With allowNullDevice, /dev/null reads as an empty file.
ReadOutcome ReadRegularFile(const char* path, std::uint64_t largest, std::vector<std::uint8_t>& bytes,
                            bool allowNullDevice = false);

} // namespace vlp::files
