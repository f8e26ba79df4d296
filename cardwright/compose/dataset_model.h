// The note dataset of a dataset file, parsed into fields the update pages show and edit. The four sections
// of the dataset are kept as bytes; edits are written back into them (WriteBackModel) so that the card
// carries the dataset exactly as loaded apart from the edited fields.
//
// Arrays indexed by channel (1..16) or by ccTalk country entry (1..3) keep slot 0 unused, so the
// numbers read as the user sees them.
#pragma once

#include "compose/update_set.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

inline constexpr int kChannels = 16;
inline constexpr int kCctCountries = 3;
inline constexpr int kId003Channels = 8;

struct FaceRecord {
    std::string name;
    std::int16_t channel = 0;
    std::int32_t pulses = 0;
    std::int16_t inhibit = 0;
    std::string currency;
    std::string valueText; // only when the value multiplier is above 0
};

template <class T>
using PerChannel = std::array<T, kChannels + 1>;
template <class T>
using PerCountry = std::array<T, kCctCountries + 1>;

struct DatasetModel {
    std::uint8_t formatNumber = 0; // below 6: one update-code file on the card, else two
    std::string description;
    std::uint16_t faceCount = 0;
    std::vector<FaceRecord> faces;
    std::uint16_t faceStride = 0;

    std::string currencyCode;
    std::uint32_t valueMultiplier = 0;
    std::uint8_t channelCount = 0;
    PerChannel<std::uint8_t> channelValue{};
    PerChannel<std::uint8_t> channelAttribute{};

    std::uint8_t cctCountryCount = 0;
    PerCountry<std::string> cctCountry{};
    PerCountry<std::uint16_t> cctMultiplier{};
    PerCountry<std::uint8_t> cctDecimals{};
    PerChannel<std::string> cctBillId{};

    std::string auxText;
    PerChannel<std::uint8_t> id003Byte{}; // channels 1..8 are read and written
    PerChannel<std::string> id003Row{};   // "52 0C 01": ID003 byte, value, exponent
    std::string mdbCountryCode;           // 4 hexadecimal digits
    std::uint16_t mdbScaling = 0;
    std::string mdbDecimals;              // decimal text

    Bytes headerSection;
    Bytes nameSection;
    Bytes faceTable;
    Bytes tailSection;

    // Filled when the tree is drawn.
    PerChannel<std::string> channelValueText{};
    PerChannel<bool> channelPresent{};
    PerChannel<std::uint32_t> channelPulses{};
};

} // namespace cw
