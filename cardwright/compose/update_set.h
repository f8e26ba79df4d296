// What a loaded dataset (.bv1) or bezel (.rbz) file gives an update card: the validator image, the note
// dataset, the interface block and the list of interfaces the firmware supports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

using Bytes = std::vector<std::uint8_t>;

// What the update pages make of a loaded set: an update card, an SD update file or a bezel update card.
enum UpdateMode : std::int16_t { DatasetUpdateCard = 0, SdUpdateFile = 1, BezelUpdateCard = 2 };

inline constexpr std::uint32_t kInterfaceBlockLength = 45056;
inline constexpr std::uint32_t kExtraSectionALength = 24576;
inline constexpr std::uint32_t kExtraSectionBLength = 131072;

struct UpdateSet {
    std::string validatorType;      // "TK480" or "Unknown Validator Type"
    Bytes datasetBytes;             // the dataset, from its offset to the end of the file
    std::uint32_t datasetLength = 0;
    std::uint32_t datasetOffset = 0; // where the dataset starts in the file (and so in imageBytes)
    std::string datasetName;
    Bytes imageBytes;               // dataset file: the whole file, zero-padded; bezel file: the bezel data
    std::uint32_t imageLength = 0;
    std::string imageName;
    Bytes interfaceBlock;
    std::uint32_t interfaceBlockLength = 0;
    std::uint32_t extraSectionA = 0;
    std::uint32_t extraSectionB = 0;
    bool stFile = false;            // a file for the TK480ST
    std::vector<std::string> interfaceCodes; // the firmware's interfaces, in file order (dataset files)
};

} // namespace cw
