// Dataset and bezel files. Bytes that no reader looks at are filled from the seed rather than left
// zero, so that a reader taking a field from the wrong offset reads noise instead of a lucky zero.
#include "update_file.h"

#include "card_bytes.h"

#include <algorithm>
#include <string>

namespace cardmaker {
namespace {

// Covers from up to but not including to, and does nothing when they are equal. The range must
// already exist: at() throws instead of growing the vector.
void Fill(Bytes& b, std::size_t from, std::size_t to, Random& random)
{
    for (std::size_t i = from; i < to; ++i)
        b.at(i) = random.byte();
}

// CRC-16 of the dataset checksums: polynomial 0x8005, most significant bit first, from 0xFFFF, worked
// bit by bit here (the program works it from its table file). Stored low byte first.
void PutCrc16(Bytes& b, std::size_t at, std::size_t from, std::size_t to)
{
    // Call this only once the covered bytes are final, and keep the two checksum bytes outside the
    // range, or storing the result would change what it was worked from.
    uint16_t crc = 0xFFFF;
    for (std::size_t i = from; i < to; ++i) {
        crc = static_cast<uint16_t>(crc ^ (b.at(i) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    PutLe(b, at, crc, 2);
}

Bytes Noise(std::size_t length, Random& random)
{
    Bytes b(length);
    Fill(b, 0, length, random);
    return b;
}

// The common header: noise, the TK480ST mark and the firmware (or preamble) length F.
Bytes FileHeader(bool st, std::size_t firmwareLength, Random& random)
{
    Bytes h = Noise(kFileHeaderSize, random);
    h[5] = st ? '*' : ' ';
    PutBe(h, 7, static_cast<uint32_t>(firmwareLength), 4);
    return h;
}

// Takes a channel counted from 0. A given id wins; otherwise value 5 with multiplier 1 and country
// EU gives "EU0005A", and a channel without value gives an empty string.
std::string BillId(const DatasetOptions& o, std::size_t channel)
{
    if (channel < o.billIds.size() && !o.billIds[channel].empty())
        return o.billIds[channel];
    const uint32_t value = o.channelValues[channel] * o.valueMultiplier;
    if (value == 0)
        return {};
    const std::string country = o.ccTalkCountries.empty() ? o.currency.substr(0, 2) : o.ccTalkCountries[0].code;
    // The cap at 9999 keeps the number to four digits. A longer one would make the unsigned 4 -
    // digits.size() on the next line wrap around.
    std::string digits = std::to_string(std::min<uint32_t>(value, 9999));
    digits.insert(0, 4 - digits.size(), '0');
    return country + digits + "A";
}

// Leaves the checksum at byte 3 and the section offsets at bytes 7 to 18 as noise, because
// MakeDataset can fill them only when it knows the section sizes.
Bytes HeaderSection(const DatasetOptions& o, Random& random)
{
    Bytes h = Noise(std::max(o.headerSection, kMinDatasetHeaderSection), random);
    h[0] = o.format;
    PutText(h, 5, o.dsMark ? "DS" : "SD", 2);
    h[19] = static_cast<uint8_t>(o.faces.size());
    PutText(h, 35, o.currency, 3);
    PutBe(h, 38, o.valueMultiplier, 3);
    // This is the highest channel with a value, not how many have one: values 5, 0, 20 give 3.
    int channelCount = 0;
    for (int k = 1; k <= 16; ++k)
        channelCount = o.channelValues[k - 1] != 0 ? k : channelCount;
    h[41] = static_cast<uint8_t>(channelCount);
    std::copy(o.channelValues.begin(), o.channelValues.end(), h.begin() + 42);
    std::copy(o.channelAttributes.begin(), o.channelAttributes.end(), h.begin() + 58);
    h[90] = static_cast<uint8_t>(std::min<std::size_t>(o.ccTalkCountries.size(), 3));
    // Codes, multipliers and decimals form three separate arrays, at 91, 97 and 103. Unused places
    // are written as well, with an empty code and zeros, so no noise is left in them.
    for (std::size_t j = 0; j < 3; ++j) {
        const CcTalkCountry c = j < o.ccTalkCountries.size() ? o.ccTalkCountries[j] : CcTalkCountry{"", 0, 0};
        PutText(h, 91 + 2 * j, c.code, 2);
        PutLe(h, 97 + 2 * j, c.multiplier, 2);
        h[103 + j] = c.decimals;
    }
    // Sixteen ids of 7 characters fill bytes 106 to 217, right up to the next field at 218.
    for (std::size_t k = 0; k < 16; ++k)
        PutText(h, 106 + 7 * k, BillId(o, k), 7);
    PutText(h, 218, o.auxText, 4);
    // The eight ID003 bytes are split around the MDB fields: six go here and the last two to 233
    // and 234.
    std::copy(o.id003Bytes.begin(), o.id003Bytes.begin() + 6, h.begin() + 222);
    PutBe(h, 228, o.mdbCountry, 2);
    PutLe(h, 230, o.mdbScaling, 2);
    h[232] = o.mdbDecimals;
    std::copy(o.id003Bytes.begin() + 6, o.id003Bytes.end(), h.begin() + 233);
    return h;
}

// The length is a single byte, so longer text is cut to 255 characters. Empty text still writes
// its zero length.
void AppendCounted(Bytes& b, const std::string& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Names follow the description in face order, so the position of a name ties it to the record at
// the same position in FaceTable.
Bytes NameSection(const DatasetOptions& o, Random& random)
{
    Bytes s = Noise(5, random);
    AppendCounted(s, o.description);
    for (const Face& face : o.faces)
        AppendCounted(s, face.name);
    return s;
}

// Five leading bytes, with the stride at 3 and 4, come before the records. Twelve faces at stride
// 24 take 5 + 12 * 24 = 293 bytes. A stride too small to hold the inhibit flag is raised to the
// minimum.
Bytes FaceTable(const DatasetOptions& o, Random& random)
{
    const std::size_t stride = std::max<std::size_t>(o.faceStride, kMinFaceStride);
    Bytes t = Noise(5 + o.faces.size() * stride, random);
    PutLe(t, 3, static_cast<uint32_t>(stride), 2);
    for (std::size_t k = 0; k < o.faces.size(); ++k) {
        const std::size_t at = 5 + k * stride;
        const Face& face = o.faces[k];
        t[at + 14] = static_cast<uint8_t>(face.channel);
        PutLe(t, at + 15, static_cast<uint32_t>(face.pulses), 2);
        t[at + 18] = face.inhibit ? 1 : 0;
        PutCrc16(t, at, at + 2, at + stride); // the record's checksum, over its bytes from 2 on
    }
    return t;
}

} // namespace

// Builds the sections first, because the header needs their sizes. Header, names and faces draw
// from the same generator in this order, so swapping them changes the bytes for a given seed.
Bytes MakeDataset(const DatasetOptions& o, uint32_t seed)
{
    Random random(seed);
    Bytes d = HeaderSection(o, random);
    const Bytes names = NameSection(o, random);
    const Bytes faces = FaceTable(o, random);
    // Offsets count from the start of the dataset. The default options give 256 for the names, 432
    // for the faces and 725 for the tail.
    PutLe(d, 7, static_cast<uint32_t>(d.size()), 4);
    PutLe(d, 11, static_cast<uint32_t>(d.size() + names.size()), 4);
    PutLe(d, 15, static_cast<uint32_t>(d.size() + names.size() + faces.size()), 4);
    // The offsets lie inside the checksummed range, so they must be set before this. d must also
    // still hold only the header, since its size is the end of the range.
    PutCrc16(d, 3, 5, d.size()); // the header section's checksum, over its bytes from 5 on
    const Bytes tail = Noise(o.tailSection, random);
    for (const Bytes* section : {&names, &faces, &tail})
        d.insert(d.end(), section->begin(), section->end());
    return d;
}

// The default options give 128 + 32768 + 114688 + 45056 = 192640. MakeDatasetFile places the
// dataset by this same sum and writes it into the header.
std::size_t DatasetOffset(const DatasetFileOptions& o)
{
    return kFileHeaderSize + o.firmwareLength + kInterfaceBlockAfterFirmware + kInterfaceBlockSize + o.datasetGap;
}

Bytes MakeDatasetFile(const DatasetFileOptions& o)
{
    Random random(o.seed ^ 0xB1B1B1B1u); // the dataset inside follows the seed itself

    const std::size_t directoryAt = kFileHeaderSize + o.firmwareLength;
    const std::size_t interfaceBlockAt = directoryAt + kInterfaceBlockAfterFirmware;
    const std::size_t datasetAt = DatasetOffset(o);

    Bytes file = FileHeader(o.st, o.firmwareLength, random);
    file[26] = o.extraSectionB ? 1 : 0;
    file[29] = o.extraSectionA ? 1 : 0;
    PutText(file, 32, o.modelCode, 6);
    PutText(file, 38, o.imageVersion, 10);
    PutText(file, 48, o.datasetName, 8);
    PutBe(file, 58, static_cast<uint32_t>(datasetAt), 4);

    // The file must reach its length before the Fill calls, which cannot extend it. What they
    // leave untouched, after the last interface code, stays 0xFF.
    file.resize(datasetAt, 0xFF); // erased flash between the directory and the interface block
    Fill(file, kFileHeaderSize, directoryAt, random);
    Fill(file, directoryAt, directoryAt + kInterfaceCountAt, random);
    // At most 15 codes fit in the 47 bytes after the count; further ones are dropped.
    const std::size_t n = std::min(o.interfaces.size(), kMaxInterfaces);
    file[directoryAt + kInterfaceCountAt] = static_cast<uint8_t>(n);
    for (std::size_t k = 0; k < n; ++k)
        PutText(file, directoryAt + kInterfaceCountAt + 1 + 3 * k, o.interfaces[k], 3);
    Fill(file, interfaceBlockAt, interfaceBlockAt + kInterfaceBlockSize, random);
    Fill(file, interfaceBlockAt + kInterfaceBlockSize, datasetAt, random);

    const Bytes dataset = MakeDataset(o.dataset, o.seed);
    file.insert(file.end(), dataset.begin(), dataset.end());
    // The outer remainder makes an already aligned file grow by 0 and not by 128. The default
    // 194865 bytes are 49 past a multiple, so 79 are added.
    if (o.exactMultiple) // the tail section ends the file, so padding the file lengthens the tail
        file.resize(file.size() + (128 - file.size() % 128) % 128);
    // Turns the zeros added by resize into noise, and does nothing if there was no padding.
    Fill(file, datasetAt + dataset.size(), file.size(), random);
    // Cutting comes last, so the header still gives the offset of the full file.
    if (o.truncateAt != 0 && o.truncateAt < file.size())
        file.resize(o.truncateAt);
    return file;
}

// Both lengths go into the header, F at byte 7 and L at byte 17, so a reader can find where the
// data starts. The defaults make 128 + 512 + 16384 = 17024 bytes.
Bytes MakeBezelFile(const BezelFileOptions& o)
{
    Random random(o.seed);
    Bytes file = FileHeader(o.st, o.preambleLength, random);
    PutBe(file, 17, static_cast<uint32_t>(o.dataLength), 4);
    PutText(file, 32, o.typeCode, 10);
    PutText(file, 42, o.suffix, 4);
    const Bytes preamble = Noise(o.preambleLength, random);
    const Bytes data = Noise(o.dataLength, random);
    file.insert(file.end(), preamble.begin(), preamble.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace cardmaker
