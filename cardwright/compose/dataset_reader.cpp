/*
 * Reads an update file into an UpdateSet and, unless it is a bezel file, a DatasetModel.
 * ReadUpdateFile fetches the bytes and ParseUpdateFile takes them through the steps: header
 * length, file type, image, dataset bytes, interface directory and dataset fields. The length test
 * has to stay first, because later steps read the 128-byte header without testing again. Any
 * failure shows one message and ends the load with no result, so a caller never gets a half-filled
 * update.
 */
#include "compose/dataset_reader.h"

#include "base/bytes.h"
#include "base/file_bytes.h"
#include "base/titles.h"

#include <cstdio>

namespace cw {
namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kDirectorySize = 4096;
constexpr std::size_t kDirectoryCountAt = 4048;
constexpr std::size_t kInterfaceBlockAt = 114688; // from the end of the firmware
constexpr std::size_t kDatasetHeaderFields = 235; // the header section's fields reach byte 234
constexpr std::size_t kFaceFields = 19;           // a face record's fields reach byte 18


// Only ASCII letters are changed, so the type comparison does not depend on the locale.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string hex2(unsigned value)
{
    // Two digits and the terminating NUL fit exactly; the mask keeps a larger value from needing a
    // third digit.
    char out[3];
    std::snprintf(out, sizeof out, "%02X", value & 0xFFu);
    return out;
}

// Each step of a load reads only inside the file; a file shorter than its own header says is refused
// with its name.
class FileReader {
public:
    // Only references are kept, so the path, the bytes and the prompts must outlive the reader and
    // the spans it hands out.
    FileReader(const std::filesystem::path& path, const Bytes& file, Prompts& prompts)
        : path_(path), file_(file), prompts_(prompts)
    {
    }

    bool has(std::size_t at, std::size_t length) const
    {
        // The length is compared with what remains after the start, because adding the two could
        // wrap around. In a 200-byte file, 20 bytes at 190 are refused since only 10 remain; a
        // zero length at the very end passes.
        if (at <= file_.size() && length <= file_.size() - at)
            return true;
        // The message is shown here, so a caller that gets false only has to return.
        prompts_.message(path_.filename().string() + " is shorter than its header says (" +
                             std::to_string(file_.size()) + " bytes); it cannot be loaded.",
                         productTitle, Icon::Warning);
        return false;
    }
    Span span() const { return file_; }

private:
    const std::filesystem::path& path_;
    const Bytes& file_;
    Prompts& prompts_;
};

bool ReadImage(const FileReader& file, UpdateFileKind kind, UpdateSet& set)
{
    const Span bytes = file.span();
    const std::uint32_t firmware = readBigEndian(bytes, 7, 4);
    if (kind == UpdateFileKind::Bezel) {
        const std::uint32_t length = readBigEndian(bytes, 17, 4);
        // A bezel image lies behind the header and the firmware, and both lengths come from the
        // file, so the range is tested before the copy.
        if (!file.has(kHeaderSize + std::size_t{firmware}, length))
            return false;
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + firmware);
        set.imageBytes.assign(from, from + length);
        set.imageLength = length;
        return true;
    }
    set.imageName = readTextToNul(bytes, 32, 16);
    // This goes to the next multiple of 128 above the size, even from an exact multiple: 1000
    // bytes become 1024, and 1024 become 1152 with a full block of zeros at the end.
    const std::size_t padded = (bytes.size() / 128 + 1) * 128;
    set.imageBytes.assign(bytes.begin(), bytes.end());
    set.imageBytes.resize(padded, 0);
    set.imageLength = static_cast<std::uint32_t>(padded);
    set.extraSectionA = bytes[29] != 0 ? kExtraSectionALength : 0;
    set.extraSectionB = bytes[26] != 0 ? kExtraSectionBLength : 0;
    return true;
}

bool ReadDatasetBytes(const FileReader& file, UpdateSet& set)
{
    const Span bytes = file.span();
    set.datasetName = readTextToNul(bytes, 48, 8);
    const std::uint32_t offset = readBigEndian(bytes, 58, 4);
    // Only the start needs a test because the dataset runs to the end of the file. An offset equal
    // to the file size gives an empty dataset, which ParseDataset refuses.
    if (!file.has(offset, 0))
        return false;
    set.datasetBytes.assign(bytes.begin() + offset, bytes.end());
    set.datasetOffset = offset;
    set.datasetLength = static_cast<std::uint32_t>(set.datasetBytes.size());
    return true;
}

bool ReadInterfaceDirectory(const FileReader& file, UpdateSet& set)
{
    const Span bytes = file.span();
    // The directory starts where the firmware ends, and the interface block is counted from the
    // same place: with 1000 bytes of firmware they start at 1128 and 115816.
    const std::size_t directory = kHeaderSize + readBigEndian(bytes, 7, 4);
    if (!file.has(directory, kDirectorySize) || !file.has(directory + kInterfaceBlockAt, kInterfaceBlockLength))
        return false;
    const unsigned count = bytes[directory + kDirectoryCountAt];
    set.interfaceCodes.clear();
    // The count is a single byte and may claim up to 255 codes, but after byte 4048 the directory
    // has room for 15 codes of three bytes, where the second condition stops the loop.
    for (unsigned k = 0; k < count && kDirectoryCountAt + 1 + 3 * (k + 1) <= kDirectorySize; ++k)
        set.interfaceCodes.push_back(readTextToNul(bytes, directory + kDirectoryCountAt + 1 + 3 * k, 3));
    const auto block = bytes.begin() + static_cast<std::ptrdiff_t>(directory + kInterfaceBlockAt);
    set.interfaceBlock.assign(block, block + kInterfaceBlockLength);
    set.interfaceBlockLength = kInterfaceBlockLength;
    return true;
}

// The description, then one length-prefixed name per face; false when a name runs past the section.
bool ReadNames(Span names, DatasetModel& model)
{
    std::size_t at = 5;
    auto next = [&](std::string& out) {
        // The position is tested first so that the subtraction cannot wrap. A length byte of 4 at
        // position 5 takes bytes 6 to 9 and puts the next length byte at 10.
        if (at >= names.size() || names[at] > names.size() - at - 1)
            return false;
        out.assign(names.begin() + static_cast<std::ptrdiff_t>(at + 1),
                   names.begin() + static_cast<std::ptrdiff_t>(at + 1 + names[at]));
        at += 1 + names[at];
        return true;
    };
    if (!next(model.description))
        return false;
    // The faces must already have been sized from the dataset's face count, since that decides how
    // many names are read.
    for (FaceRecord& face : model.faces)
        if (!next(face.name))
            return false;
    return true;
}

// Needs the currency code, value multiplier and channel values to be set already, and a face table
// whose size ParseDataset has tested.
bool ReadFaces(DatasetModel& model, std::string& error)
{
    const Span table = model.faceTable;
    for (std::size_t k = 0; k < model.faces.size(); ++k) {
        const std::size_t at = 5 + k * model.faceStride;
        FaceRecord& face = model.faces[k];
        face.channel = table[at + 14];
        face.pulses = static_cast<std::int32_t>(readLittleEndian(table, at + 15, 2));
        face.inhibit = table[at + 18];
        face.currency = model.currencyCode;
        // Without a multiplier there is no value text to make, and the channel is then not tested
        // either, as the test exists for the channelValue index below.
        if (model.valueMultiplier == 0)
            continue;
        if (face.channel < 1 || face.channel > kChannels) {
            error = "Face " + std::to_string(k + 1) + " pays on channel " + std::to_string(face.channel) +
                    ", which is outside 1 to 16.";
            return false;
        }
        face.valueText = std::to_string(std::uint64_t{model.channelValue[face.channel]} * model.valueMultiplier);
    }
    return true;
}

void ReadInterfaceFields(Span header, DatasetModel& model)
{
    // The count is kept as the file gives it, even above 3, and all three entries are read
    // whatever it says. Code that loops up to the count must also stop at kCctCountries.
    model.cctCountryCount = header[90];
    for (int j = 1; j <= kCctCountries; ++j) {
        model.cctCountry[j] = readTextToNul(header, 91 + 2 * (j - 1), 2);
        model.cctMultiplier[j] = static_cast<std::uint16_t>(readLittleEndian(header, 97 + 2 * (j - 1), 2));
        model.cctDecimals[j] = header[102 + j];
    }
    for (int k = 1; k <= kChannels; ++k)
        model.cctBillId[k] = readTextToNul(header, 106 + 7 * (k - 1), 7);
    model.auxText = readTextToNul(header, 218, 4);
    for (int i = 1; i <= 6; ++i)
        model.id003Byte[i] = header[221 + i];
    model.id003Byte[7] = header[233];
    model.id003Byte[8] = header[234];
    model.mdbCountryCode = hex2(header[228]) + hex2(header[229]);
    model.mdbScaling = static_cast<std::uint16_t>(readLittleEndian(header, 230, 2));
    model.mdbDecimals = std::to_string(header[232]);
    // The row text is derived from the channel values and the multiplier, so both must have been
    // read before this point.
    for (int i = 1; i <= kId003Channels; ++i)
        model.id003Row[i] = Id003RowText(model.id003Byte[i], std::uint64_t{model.channelValue[i]} * model.valueMultiplier);
}

} // namespace

// Scales the value down to at most 100 and counts the divisions by ten as the exponent. 2500
// becomes 250, then 25, and with an ID003 byte of 52 the text is "52 19 02".
std::string Id003RowText(std::uint8_t id003Byte, std::uint64_t channelValue)
{
    std::uint64_t v = channelValue;
    unsigned e = 0;
    while (v > 100) {
        const std::uint64_t q = v / 10, r = v % 10;
        // Each division rounds half to even: 125 becomes 12 and 135 becomes 14.
        v = (r > 5 || (r == 5 && q % 2 == 1)) ? q + 1 : q;
        ++e;
    }
    return hex2(id003Byte) + " " + hex2(static_cast<unsigned>(v)) + " " + hex2(e);
}

// Ignores case in the type text but otherwise needs an exact match. When the type does not match,
// the set still receives the image name and an unknown validator type, so the result has to be
// tested before the set is used.
bool CheckFileType(Span file, UpdateFileKind kind, UpdateSet& set)
{
    if (file.size() < kHeaderSize)
        return false;
    set.stFile = file[5] == '*';
    if (kind == UpdateFileKind::Bezel) {
        const std::string type = readTextToNul(file, 32, 10);
        set.imageName = type + readTextToNul(file, 42, 4);
        set.validatorType = upper(type) == "TK480BEZEL" ? "TK480" : "Unknown Validator Type";
        return upper(type) == "TK480BEZEL";
    }
    const std::string model = readTextToNul(file, 32, 6);
    set.imageName = model;
    set.validatorType = upper(model) == "TK0480" ? "TK480" : "Unknown Validator Type";
    return upper(model) == "TK0480";
}

bool ParseDataset(Span dataset, DatasetModel& model, std::string& error)
{
    if (dataset.size() < 20 || dataset[5] != 'D' || dataset[6] != 'S') {
        error = kInvalidDatasetMessage;
        return false;
    }
    // The three offsets count from the start of the dataset and cut it into header, names, face
    // table and tail, in that order and without gaps.
    const std::uint32_t names = readLittleEndian(dataset, 7, 4);
    const std::uint32_t faces = readLittleEndian(dataset, 11, 4);
    const std::uint32_t tail = readLittleEndian(dataset, 15, 4);
    const unsigned count = dataset[19];
    // The order of these tests matters: faces is known to lie at least five bytes before the end
    // when faces + 5 is formed, so the sum cannot overflow. Those five bytes also guarantee that
    // the stride can be read from the table.
    if (names < kDatasetHeaderFields || faces < names || faces > dataset.size() - 5 || tail < faces + 5 ||
        tail > dataset.size()) {
        error = kInvalidDatasetMessage;
        return false;
    }
    // Everything is built in a separate model, so the caller's model is untouched when a later
    // test fails.
    DatasetModel fresh;
    auto cut = [&](std::size_t from, std::size_t to) {
        return Bytes(dataset.begin() + static_cast<std::ptrdiff_t>(from), dataset.begin() + static_cast<std::ptrdiff_t>(to));
    };
    fresh.headerSection = cut(0, names);
    fresh.nameSection = cut(names, faces);
    fresh.faceTable = cut(faces, tail);
    fresh.tailSection = cut(tail, dataset.size());
    fresh.formatNumber = dataset[0];
    fresh.faceStride = static_cast<std::uint16_t>(readLittleEndian(fresh.faceTable, 3, 2));
    // The last record needs only its 19 bytes of fields, not a whole stride: three faces with a
    // stride of 24 need 5 + 48 + 19 = 72 bytes. With no faces the stride is not tested.
    if (count > 0 && (fresh.faceStride < kFaceFields ||
                      5 + std::size_t{count - 1} * fresh.faceStride + kFaceFields > fresh.faceTable.size())) {
        error = kInvalidDatasetMessage;
        return false;
    }
    const Span header = fresh.headerSection;
    fresh.channelCount = header[41];
    for (int k = 1; k <= kChannels; ++k) {
        fresh.channelValue[k] = header[41 + k];
        fresh.channelAttribute[k] = header[57 + k];
    }
    // The multiplier is stored high byte first, unlike the offsets and the other two-byte numbers
    // of the dataset.
    fresh.valueMultiplier = readBigEndian(header, 38, 3);
    fresh.currencyCode = readTextToNul(header, 35, 3);
    fresh.faceCount = static_cast<std::uint16_t>(count);
    fresh.faces.resize(count);
    if (!ReadNames(fresh.nameSection, fresh)) {
        error = kInvalidDatasetMessage;
        return false;
    }
    if (!ReadFaces(fresh, error))
        return false;
    // This must stay before the move below, because header is a view into the section that fresh
    // still owns.
    ReadInterfaceFields(header, fresh);
    model = std::move(fresh);
    return true;
}

std::optional<LoadedUpdate> ReadUpdateFile(const std::filesystem::path& path, UpdateFileKind kind, Prompts& prompts)
{
    Bytes bytes;
    std::string error;
    if (!readFileBytes(path, bytes, error, kDatasetFileKind)) {
        prompts.message(path.filename().string() + " could not be read: " + error, productTitle, Icon::Warning);
        return std::nullopt;
    }
    return ParseUpdateFile(path, bytes, kind, prompts);
}

// Works on bytes already in memory; the path serves only for the messages.
std::optional<LoadedUpdate> ParseUpdateFile(const std::filesystem::path& path, const Bytes& bytes, UpdateFileKind kind,
                                            Prompts& prompts)
{
    std::string error;
    const FileReader file(path, bytes, prompts);
    LoadedUpdate loaded;
    if (!file.has(0, kHeaderSize))
        return std::nullopt;
    if (!CheckFileType(bytes, kind, loaded.set)) {
        prompts.message(std::string(kIncompatibleFileMessage) + "\n" + path.string(), productTitle, Icon::Warning);
        return std::nullopt;
    }
    if (!ReadImage(file, kind, loaded.set))
        return std::nullopt;
    // A bezel file carries no dataset to read, so its model keeps the default values.
    if (kind == UpdateFileKind::Bezel)
        return loaded;
    if (!ReadDatasetBytes(file, loaded.set) || !ReadInterfaceDirectory(file, loaded.set))
        return std::nullopt;
    if (!ParseDataset(loaded.set.datasetBytes, loaded.model, error)) {
        // The other possible error is the one from ReadFaces about a face's channel, which is
        // shown without an icon.
        const bool invalid = error == kInvalidDatasetMessage;
        prompts.message(error + "\n" + path.string(), productTitle, invalid ? Icon::Warning : Icon::None);
        return std::nullopt;
    }
    return loaded;
}

} // namespace cw
