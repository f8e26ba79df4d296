// Reads fields of a fixed-size record block by offset. A position past the end of the block reads as 0,
// which is what the record formats ask for when counts in the block point beyond it.
#pragma once

#include "base/bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace cw {

class BlockReader {
public:
    BlockReader(std::span<const std::uint8_t> block, std::size_t limit)
        : bytes_(block.first(block.size() < limit ? block.size() : limit))
    {
    }

    std::uint8_t byte(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }

    std::uint32_t littleEndian(std::size_t at, int width) const { return readLittleEndian(bytes_, at, width); }
    std::uint32_t bigEndian(std::size_t at, int width) const { return readBigEndian(bytes_, at, width); }

    // Copies length bytes from at into out; the part past the end of the block becomes 0.
    void copy(std::size_t at, void* out, std::size_t length) const
    {
        const std::size_t present = at < bytes_.size() ? std::min(length, bytes_.size() - at) : 0;
        if (present != 0)
            std::memcpy(out, bytes_.data() + at, present);
        std::memset(static_cast<std::uint8_t*>(out) + present, 0, length - present);
    }

    template <typename Bytes>
    void copy(std::size_t at, Bytes& out) const
    {
        copy(at, out.data(), out.size());
    }

    // One character per byte, zero bytes included.
    std::string text(std::size_t at, std::size_t length) const { return readText(bytes_, at, length); }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace cw
