// The files an update card is composed from, as the factory ships them: the TK480 dataset file (.bv1)
// and the self-aligning bezel file (.rbz). Both start with a 128-byte header whose numbers are
// big-endian; the note dataset inside a dataset file keeps its numbers little-endian, except the
// value multiplier.
#pragma once

#include "card_maker.h"

#include <array>

namespace cardmaker {

inline constexpr std::size_t kFileHeaderSize = 128;
inline constexpr std::size_t kInterfaceDirectorySize = 4096;
inline constexpr std::size_t kInterfaceCountAt = 4048; // in the directory; the codes follow, 3 characters each
inline constexpr std::size_t kMaxInterfaces = (kInterfaceDirectorySize - kInterfaceCountAt - 1) / 3;
inline constexpr std::size_t kInterfaceBlockAfterFirmware = 0x1C000;
inline constexpr std::size_t kInterfaceBlockSize = 0xB000;
inline constexpr std::size_t kMinDatasetHeaderSection = 235; // the last header field ends at byte 234
inline constexpr std::size_t kMinFaceStride = 19;            // the inhibit flag is record byte 18

// One note face in the dataset's face table, with its name in the name section.
struct Face {
    std::string name;
    int channel = 1; // a byte: 1..16 pays, 0 or above 16 is a broken record
    int pulses = 1;  // 0..65535
    bool inhibit = false;
};

struct CcTalkCountry {
    std::string code; // 2 characters
    uint16_t multiplier = 1;
    uint8_t decimals = 0;
};

// The note dataset: header section, name section, face table and tail section, in that order. The
// defaults describe a euro validator taking 5 to 200 euro notes on channels 1..6, front and back of
// each note a face of its own.
struct DatasetOptions {
    uint8_t format = 6; // below 6 an update card carries one update-code file, from 6 on two
    bool dsMark = true; // false writes "SD" where "DS" belongs
    std::size_t headerSection = 256; // at least kMinDatasetHeaderSection
    std::string currency = "EUR";
    uint32_t valueMultiplier = 1; // 24 bits
    std::array<uint8_t, 16> channelValues{5, 10, 20, 50, 100, 200}; // channel 1 first; 0 = no note
    std::array<uint8_t, 16> channelAttributes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    std::vector<CcTalkCountry> ccTalkCountries{{"EU", 100, 2}}; // up to 3
    // Channel k's 7-character ccTalk bill id. Missing or empty entries are derived: the first ccTalk
    // country, the channel value as 4 digits and "A" for a channel with a value, blanks otherwise.
    std::vector<std::string> billIds;
    std::string auxText = "STD1";
    std::array<uint8_t, 8> id003Bytes{0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68};
    uint16_t mdbCountry = 0x1978; // written high byte first, so it reads as the digits "1978"
    uint16_t mdbScaling = 5;
    uint8_t mdbDecimals = 2;
    std::string description = "EUR 5-200 series 2";
    std::vector<Face> faces{
        {"5 EUR front", 1, 1},    {"5 EUR back", 1, 1},    {"10 EUR front", 2, 2},  {"10 EUR back", 2, 2},
        {"20 EUR front", 3, 4},   {"20 EUR back", 3, 4},   {"50 EUR front", 4, 10}, {"50 EUR back", 4, 10},
        {"100 EUR front", 5, 20}, {"100 EUR back", 5, 20}, {"200 EUR front", 6, 40}, {"200 EUR back", 6, 40}};
    uint16_t faceStride = 24; // at least kMinFaceStride
    std::size_t tailSection = 1500;
};

// A dataset file: header, firmware, interface directory, interface block, then the dataset at the
// offset its header gives.
struct DatasetFileOptions {
    bool st = false; // header byte 5 is "*": a file for the TK480ST
    std::string modelCode = "TK0480";   // first 6 characters of the image name; anything else is a wrong file
    std::string imageVersion = "V2.41.07A"; // the other 10 characters of the image name
    std::string datasetName = "EUR24001";   // 8 characters
    std::size_t firmwareLength = 32768;     // F
    std::vector<std::string> interfaces{"VLP", "PAR", "PL1", "CCT", "MDB", "ID3"}; // up to kMaxInterfaces
    bool extraSectionA = false; // header byte 29
    bool extraSectionB = false; // header byte 26
    std::size_t datasetGap = 0; // unused bytes between the interface block and the dataset
    // Lengthens the tail section until the file length is a multiple of 128.
    bool exactMultiple = false;
    // Keeps only the first truncateAt bytes (0 keeps the whole file); below the dataset offset the file
    // is shorter than its header says.
    std::size_t truncateAt = 0;
    DatasetOptions dataset;
    uint32_t seed = 1;
};

// A bezel file: header, a preamble of F bytes, then L bytes of bezel data.
struct BezelFileOptions {
    bool st = false;
    std::string typeCode = "TK480BEZEL"; // 10 characters
    std::string suffix = "V103";         // 4 characters
    std::size_t preambleLength = 512;    // F
    std::size_t dataLength = 16384;      // L
    uint32_t seed = 1;
};

// The dataset bytes alone, as they stand from the dataset offset of a dataset file.
Bytes MakeDataset(const DatasetOptions& options, uint32_t seed = 1);
Bytes MakeDatasetFile(const DatasetFileOptions& options);
Bytes MakeBezelFile(const BezelFileOptions& options);

// File offset of the dataset in a dataset file made from options (header bytes 58..61).
std::size_t DatasetOffset(const DatasetFileOptions& options);

} // namespace cardmaker
