// Reads fields of a fixed-size record block by offset. A position past the end of the block reads as 0,
// which is what the record formats ask for when counts in the block point beyond it.
#pragma once

#include <cstdint>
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

    std::uint32_t littleEndian(std::size_t at, int width) const
    {
        std::uint32_t v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = (v << 8) | byte(at + static_cast<std::size_t>(k));
        return v;
    }

    std::uint32_t bigEndian(std::size_t at, int width) const
    {
        std::uint32_t v = 0;
        for (int k = 0; k < width; ++k)
            v = (v << 8) | byte(at + static_cast<std::size_t>(k));
        return v;
    }

    // One character per byte, zero bytes included.
    std::string text(std::size_t at, std::size_t length) const
    {
        std::string s(length, '\0');
        for (std::size_t k = 0; k < length; ++k)
            s[k] = static_cast<char>(byte(at + k));
        return s;
    }

    template <typename Array>
    void copy(std::size_t at, Array& out) const
    {
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = byte(at + k);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace cw
