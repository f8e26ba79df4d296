/*
 * Keeps the bezel choices made on the page and encodes them into a card header block. Clicks,
 * slider moves and the colour dialog change only the model; PutBezelBytes later reads it and
 * writes mode, colour and flag bytes at fixed offsets. A colour changed while its "No Change" is
 * set stays in the model but is not written.
 */
#include "compose/bezel_settings.h"

#include "base/bytes.h"
#include "base/prompts.h"

#include <stdexcept>
#include <string>

namespace cw {

namespace {

// The validator reads these codes; 255 tells it to keep the colour it has.
constexpr std::uint8_t kNoChangeCode = 255;
constexpr std::uint8_t kSteadyCode = 0;
constexpr std::uint8_t kFlashCode = 128;
constexpr std::uint8_t kEnableCode = 64;
// Same value as kSteadyCode; the offset of the mode byte tells the two groups apart.
constexpr std::uint8_t kDisableCode = 0;
constexpr std::uint8_t kStackerFullFlag = 0x40;
constexpr std::uint8_t kNoteInBezelFlag = 0x80;

void putColour(std::span<std::uint8_t> block, std::size_t offset, std::uint8_t mode, const BezelColour& colour,
               bool noChange)
{
    if (noChange) {
        block[offset] = kNoChangeCode;
        return;
    }
    block[offset] = mode;
    for (std::size_t i = 0; i < colour.size(); ++i)
        block[offset + 1 + i] = colour[i];
}

} // namespace

// Red is the lowest byte, so {255, 128, 0} gives 0x000080FF.
std::uint32_t colourValue(const BezelColour& colour)
{
    return readLittleEndian(colour, 0, 3);
}

BezelColour colourOf(std::uint32_t value)
{
    // Only the low three bytes are taken, so anything above blue in the value is dropped.
    BezelColour colour{};
    writeLittleEndian(colour, 0, value, 3);
    return colour;
}

void BezelSettings::OperationalNoChangeClicked(bool checked)
{
    // The mode is left alone; only the colour goes back to its start value.
    operationalNoChange = checked;
    if (checked)
        operationalColour = kOperationalStartColour;
}

void BezelSettings::DisabledNoChangeClicked(bool checked)
{
    disabledNoChange = checked;
    if (checked)
        disabledColour = kDisabledStartColour;
}

void BezelSettings::SliderMoved(int index, std::uint8_t value)
{
    if (index < 0 || index >= kBezelSliderCount)
        throw std::out_of_range("no bezel slider " + std::to_string(index));
    // Index 4 selects the disabled colour, and 4 % 3 = 1 its green part. The range check must come
    // first, as a negative index would pass the test for the operational group.
    BezelColour& target = index < 3 ? operationalColour : disabledColour;
    target[static_cast<std::size_t>(index % 3)] = value;
}

bool BezelSettings::PickColour(BezelGroup group, Prompts& prompts)
{
    const std::optional<std::uint32_t> chosen = prompts.chooseColour(colourValue(colour(group)));
    if (!chosen)
        return false;
    colour(group) = colourOf(*chosen);
    return true;
}

BezelColour& BezelSettings::colour(BezelGroup group)
{
    return group == BezelGroup::Operational ? operationalColour : disabledColour;
}

const BezelColour& BezelSettings::colour(BezelGroup group) const
{
    return group == BezelGroup::Operational ? operationalColour : disabledColour;
}

bool BezelSettings::noChange(BezelGroup group) const
{
    return group == BezelGroup::Operational ? operationalNoChange : disabledNoChange;
}

void PutBezelBytes(const BezelSettings& settings, std::span<std::uint8_t> cardHeaderBlock, bool bezelCardOnly)
{
    // The flags byte at 210 is the highest offset written, so this one check, needing at least 211
    // bytes, covers every write below. It applies to a bezel card too, and throws before the block
    // is touched.
    if (cardHeaderBlock.size() <= kBezelFlagsOffset)
        throw std::length_error("card header block of " + std::to_string(cardHeaderBlock.size()) +
                                " bytes has no room for the bezel settings");
    putColour(cardHeaderBlock, kOperationalBezelOffset,
              settings.operationalMode == OperationalMode::Flash ? kFlashCode : kSteadyCode,
              settings.operationalColour, settings.operationalNoChange);
    if (bezelCardOnly)
        return;
    // Retries and flags are written even when both colours are under "No Change".
    cardHeaderBlock[kBezelRetriesOffset] = settings.rejectRetries;
    putColour(cardHeaderBlock, kDisabledBezelOffset,
              settings.disabledMode == DisabledMode::Enable ? kEnableCode : kDisableCode, settings.disabledColour,
              settings.disabledNoChange);
    // Replaces the whole byte, clearing its other bits; both options together give 0xC0.
    cardHeaderBlock[kBezelFlagsOffset] = static_cast<std::uint8_t>((settings.stackerFull ? kStackerFullFlag : 0) |
                                                                   (settings.noteInBezel ? kNoteInBezelFlag : 0));
}

} // namespace cw
