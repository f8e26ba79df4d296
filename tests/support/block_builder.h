// Builds record blocks field by field at their offsets, so a test states the bytes it means.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cw::test {

class BlockBuilder {
public:
    explicit BlockBuilder(std::size_t size = 1024) : bytes_(size, 0) {}
    explicit BlockBuilder(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    BlockBuilder& at(std::size_t offset, std::initializer_list<std::uint8_t> values)
    {
        for (std::uint8_t v : values)
            bytes_.at(offset++) = v;
        return *this;
    }
    BlockBuilder& text(std::size_t offset, const std::string& s)
    {
        for (char c : s)
            bytes_.at(offset++) = static_cast<std::uint8_t>(c);
        return *this;
    }
    BlockBuilder& fill(std::size_t offset, std::size_t count, std::uint8_t value)
    {
        for (std::size_t k = 0; k < count; ++k)
            bytes_.at(offset + k) = value;
        return *this;
    }
    BlockBuilder& le32(std::size_t offset, std::uint32_t v)
    {
        return at(offset, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    }
    BlockBuilder& be32(std::size_t offset, std::uint32_t v)
    {
        return at(offset, {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }
    operator std::span<const std::uint8_t>() const { return bytes_; }
    // As a fixed-size block (the station's card blocks); the sizes must agree.
    template <std::size_t N>
    operator std::array<std::uint8_t, N>() const
    {
        if (bytes_.size() != N)
            throw std::length_error("block of " + std::to_string(bytes_.size()) + " bytes where " +
                                    std::to_string(N) + " were wanted");
        std::array<std::uint8_t, N> block{};
        std::copy(bytes_.begin(), bytes_.end(), block.begin());
        return block;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// The parts one after the other.
inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A log record of type `type` with event code `code`, firmware, dataset and interface filled in.
inline BlockBuilder logBlock(std::uint8_t type, std::uint8_t code, std::uint32_t serial = 1234)
{
    BlockBuilder b;
    b.le32(0, 100).be32(4, serial).text(8, "TK70 FW 4.10.002").text(24, "EUR01002").text(32, "SSP  ");
    b.at(84, {type, code});
    return b;
}

} // namespace cw::test
