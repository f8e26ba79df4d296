/*
 * Chooses the update-code files for a card or SD file and joins header block, code and data into
 * the final bytes. Callers fill the header block first, with WrittenHeaderBlock and PutCardNumber
 * for the common fields, then pass it to one of the image functions. Those compute the block count
 * before copying anything, because the image header in front must state it. They count the header
 * block as 4096 bytes, so it must have that size.
 */
#include "cards/update_card_layout.h"

#include "base/bytes.h"

#include <algorithm>
#include <limits>

namespace cw {

namespace {

constexpr std::uint8_t kHeaderBlockFlag = 128; // byte 15 of update and option cards

std::string_view magicFor(bool tk480st)
{
    return tk480st ? kMagicTk480St : kMagicTk480;
}

std::optional<std::uint16_t> blockCount(std::size_t blocks)
{
    // Refusing here keeps the cast from wrapping: 65536 blocks would otherwise be stored as 0.
    if (blocks > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return static_cast<std::uint16_t>(blocks);
}

void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

Bytes WrittenHeaderBlock(bool tk480st, CardType type, std::uint32_t g)
{
    Bytes block(kWrittenHeaderSize, 0);
    writeText(block, 0, magicFor(tk480st), magicFor(tk480st).size(), 0);
    block[header::kClass] = kHeaderBlockFlag;
    block[header::kType] = static_cast<std::uint8_t>(type);
    writeLittleEndian(block, header::kPayloadLength, g, 4);
    return block;
}

void PutCardNumber(Bytes& block, const CardNumber& number)
{
    // Overwrites bytes 32 to 47, so the block must already be at least 48 bytes long.
    std::copy(number.begin(), number.end(), block.begin() + header::kCardNumber);
}

UpdateCodeNames DatasetCardCodes(bool stFile, std::uint8_t datasetFormat)
{
    // An ST file takes one code file whatever its format; otherwise format 5 still gives one and
    // format 6 gives two.
    if (stFile)
        return {"ucd_1298_ST.e23", {}};
    if (datasetFormat < kTwoCodeFilesFormat)
        return {"ucd_1298.e23", {}};
    return {"ucd_1298_gd.e23", "ucd_1298_init.e23"};
}

UpdateCodeNames SdFileCodes(bool smartUpdate, bool stFile, std::uint8_t datasetFormat)
{
    // A smart update is decided first and carries a single code file, so the dataset format plays
    // no part in it.
    if (smartUpdate)
        return {stFile ? "ucd_sd_12988_smt_ST.e23" : "ucd_sd_1298_smt.e23", {}};
    if (stFile)
        return {"ucd_sd_1298_ST.e23", {}};
    if (datasetFormat < kTwoCodeFilesFormat)
        return {"ucd_sd_1298.e23", {}};
    return {"ucd_sd_1298_gd.e23", "ucd_sd_1298_init.e23"};
}

const char* OptionCardCode(bool tk480st)
{
    return tk480st ? "ucd_1298_ST.e23" : "ucd_1298.e23";
}

std::optional<Bytes> DatasetCardImage(const Bytes& headerBlock, const Bytes& first, const Bytes& second,
                                      const Bytes& image, bool otherSlotCard)
{
    const std::size_t l = first.size() + second.size() + image.size() + kWrittenHeaderSize;
    // Goes to the next 4096-byte boundary in steps of 32 blocks: 10000 bytes give (2 + 1) * 32 =
    // 96 blocks. A length already on a boundary gains a whole extra unit, so 8192 bytes also give
    // 96.
    const std::optional<std::uint16_t> m = blockCount((l / kWrittenHeaderSize + 1) * (kWrittenHeaderSize / kTransferBlockSize));
    if (!m)
        return std::nullopt;
    Bytes out = MakeImageHeader(*m, otherSlotCard);
    for (const Bytes* part : {&headerBlock, &first, &second, &image})
        append(out, *part);
    // Zero-fills up to the announced block count; 96 blocks make 128 + 12288 = 12416 bytes.
    out.resize(kImageHeaderSize + std::size_t{*m} * kTransferBlockSize, 0);
    return out;
}

std::optional<Bytes> BezelCardImage(const Bytes& headerBlock, const Bytes& code, const Bytes& bezelData,
                                    bool otherSlotCard)
{
    const std::size_t l = code.size() + bezelData.size() + kWrittenHeaderSize;
    // Rounds up to single 128-byte blocks, with no extra one for an exact fit: 5000 bytes give 40
    // blocks, or 5120 bytes.
    const std::optional<std::uint16_t> m = blockCount((l + kTransferBlockSize - 1) / kTransferBlockSize);
    if (!m)
        return std::nullopt;
    Bytes out = MakeImageHeader(*m, otherSlotCard);
    for (const Bytes* part : {&headerBlock, &code, &bezelData})
        append(out, *part);
    out.resize(kImageHeaderSize + std::size_t{*m} * kTransferBlockSize, 0); // the last block padded
    return out;
}

std::optional<Bytes> OptionCardImage(const Bytes& headerBlock, const Bytes& code, bool otherSlotCard)
{
    // Nothing is rounded up or padded here, so the count covers all of the code only when its
    // length is a multiple of 128.
    const std::optional<std::uint16_t> m = blockCount((code.size() + kWrittenHeaderSize) / kTransferBlockSize);
    if (!m)
        return std::nullopt;
    Bytes out = MakeImageHeader(*m, otherSlotCard);
    append(out, headerBlock);
    append(out, code);
    return out;
}

Bytes SdUpdateFileBytes(const Bytes& headerBlock, const Bytes& first, const Bytes& second, const Bytes& image)
{
    Bytes out;
    // With no block count to store, the parts are joined at their own lengths and no size limit
    // applies.
    out.reserve(headerBlock.size() + first.size() + second.size() + image.size());
    for (const Bytes* part : {&headerBlock, &first, &second, &image})
        append(out, *part);
    return out;
}

} // namespace cw
