// The bezel settings of page 8: the colour the validator's note entry shows in operation and while
// disabled, each either left as the validator has it ("No Change") or set here, the two bezel behaviours
// and the reject retries. The page mirrors this model; update and option cards carry it in their card
// header block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cw {

class Prompts;

enum class BezelGroup { Operational, Disabled };
enum class OperationalMode { Steady, Flash };
enum class DisabledMode { Enable, Disable };

using BezelColour = std::array<std::uint8_t, 3>; // red, green, blue

inline constexpr BezelColour kOperationalStartColour = {255, 0, 255};
inline constexpr BezelColour kDisabledStartColour = {0, 0, 0};
inline constexpr int kBezelSliderCount = 6; // red, green, blue of the operational group, then of the disabled one

// 0x00BBGGRR, the form the colour dialog and the preview boxes use.
std::uint32_t colourValue(const BezelColour& colour);
BezelColour colourOf(std::uint32_t value);

struct BezelSettings {
    bool operationalNoChange = true;
    OperationalMode operationalMode = OperationalMode::Steady;
    BezelColour operationalColour = kOperationalStartColour;
    bool disabledNoChange = true;
    DisabledMode disabledMode = DisabledMode::Enable;
    BezelColour disabledColour = kDisabledStartColour;
    bool stackerFull = false;  // "Display Red Bezel On Stacker Full"
    bool noteInBezel = false;  // "Flash bezel when note in bezel"
    std::uint8_t rejectRetries = 1; // 1..3; its frame is never shown, so it stays 1

    // Checking "No Change" puts the group back to its start colour; clearing it keeps the colour.
    void OperationalNoChangeClicked(bool checked);
    void DisabledNoChangeClicked(bool checked);
    // index 0..2: operational red, green, blue; 3..5: disabled red, green, blue.
    void SliderMoved(int index, std::uint8_t value);
    // Opens the colour dialog on the group's colour; true when the user chose one (the group now has
    // it), false when the dialog was cancelled (nothing changed).
    bool PickColour(BezelGroup group, Prompts& prompts);

    BezelColour& colour(BezelGroup group);
    const BezelColour& colour(BezelGroup group) const;
    bool noChange(BezelGroup group) const;
};

inline constexpr std::size_t kBezelRetriesOffset = 174;
inline constexpr std::size_t kOperationalBezelOffset = 175; // mode, then red, green, blue
inline constexpr std::size_t kDisabledBezelOffset = 200;    // mode, then red, green, blue
inline constexpr std::size_t kBezelFlagsOffset = 210;

// Writes the settings into a card header block. A bezel update card carries only the operational
// colour (175..178); every other card carries all of it. A colour under "No Change" is not written, so
// its three bytes keep what the block held. Throws std::length_error for a block too short to hold them.
void PutBezelBytes(const BezelSettings& settings, std::span<std::uint8_t> cardHeaderBlock, bool bezelCardOnly);

} // namespace cw
