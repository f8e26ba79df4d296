// Builds record blocks field by field at their offsets, so a test states the bytes it means.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace cw::test {

class BlockBuilder {
public:
    explicit BlockBuilder(std::size_t size = 1024) : bytes_(size, 0) {}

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

private:
    std::vector<std::uint8_t> bytes_;
};

// A log record of type `type` with event code `code`, firmware, dataset and interface filled in.
inline BlockBuilder logBlock(std::uint8_t type, std::uint8_t code, std::uint32_t serial = 1234)
{
    BlockBuilder b;
    b.le32(0, 100).be32(4, serial).text(8, "TK70 FW 4.10.002").text(24, "EUR01002").text(32, "SSP  ");
    b.at(84, {type, code});
    return b;
}

// A card header block with the record counters at 16..31.
inline BlockBuilder headerBlock(std::uint32_t capacity, std::uint32_t wrapped, std::uint32_t first,
                                std::uint32_t next)
{
    BlockBuilder b;
    b.text(0, "17235 KRV CARD").at(15, {0x01});
    b.le32(16, capacity).le32(20, wrapped).le32(24, first).le32(28, next);
    return b;
}

} // namespace cw::test
