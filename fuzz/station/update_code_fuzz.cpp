// An update-code file of any content and length, read as the update builds read it and put into each
// kind of card image: the code comes back padded with zeros to a whole number of 4096-byte pieces, and
// every image holds the blocks its image header announces, with the code whole after the header block.
// The initialisation and statistics cards take the file as it is, as their payload.
#include "compose/bezel_settings.h"
#include "compose/update_card.h"
#include "fuzz/fuzz_files.h"
#include "cards/card_formats.h"
#include "cards/card_image.h"
#include "cards/update_codes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The image holds the blocks its header announces, and the code right after its header block.
// spare: bytes the image carries beyond its last block (never sent).
void CheckImage(const std::optional<cw::Bytes>& image, const std::uint8_t* code, std::size_t size,
                std::size_t spare = 0)
{
    if (!image)
        return;
    const std::size_t blocks = (*image)[cw::image::kBlockCount] | (*image)[cw::image::kBlockCount + 1] << 8;
    Require(image->size() == cw::kImageHeaderSize + blocks * cw::kTransferBlockSize + spare);
    const std::size_t at = cw::kImageHeaderSize + cw::kWrittenHeaderSize;
    Require(image->size() >= at + size &&
            std::equal(code, code + size, image->begin() + static_cast<std::ptrdiff_t>(at)));
}

void CheckImage(const std::optional<cw::Bytes>& image, const cw::Bytes& code)
{
    CheckImage(image, code.data(), code.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = "ucd_fuzz.e23";
    fuzzfiles::scratch().write(name, data, size);
    std::string error;
    const std::optional<cw::Bytes> code = cw::ReadUpdateCode(name, {fuzzfiles::scratch().folder()}, error);
    Require(code && error.empty());
    Require(code->size() % cw::kUpdateCodeRounding == 0 && code->size() >= size &&
            code->size() < size + cw::kUpdateCodeRounding);
    Require(std::equal(data, data + size, code->begin()) &&
            std::all_of(code->begin() + static_cast<std::ptrdiff_t>(size), code->end(), [](std::uint8_t b) { return b == 0; }));

    const cw::BezelSettings bezel;
    const cw::CardNumber number{};
    const bool otherSlot = size % 2 == 1;
    const auto g = static_cast<std::uint32_t>(code->size());
    CheckImage(cw::OptionCardImage(cw::OptionHeaderBlock(size % 3 == 0, number, bezel, g), *code, otherSlot), *code);
    // Bezel data: the input once more, at whatever length it has.
    const cw::Bytes bezelData(data, data + size);
    CheckImage(cw::BezelCardImage(cw::BezelHeaderBlock(false, bezel, false, g, static_cast<std::uint32_t>(size)),
                                  *code, bezelData, otherSlot),
               *code);
    CheckImage(cw::DatasetCardImage(cw::Bytes(cw::kWrittenHeaderSize, 0), *code, *code, bezelData, otherSlot), *code);
    // The initialisation card closes with a zero byte past its last block.
    CheckImage(cw::InitialisationImage(bezelData, otherSlot), data, size, 1);
    CheckImage(cw::StatsImage(bezelData, number, otherSlot, 0), data, std::min<std::size_t>(size, cw::kStatsPayloadSize));
    return 0;
}
