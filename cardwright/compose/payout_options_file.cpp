/*
 * Turns the first eight payout device entries into a byte string and back, and keeps that string
 * in a file named after the dataset's description. Encoding and decoding walk the fields in one
 * fixed order with no tag or version in the bytes, so a change to one side has to be made to the
 * other. Decoding clears the caller's entries before it reads, which is why loading first settles
 * that the file exists and can be read.
 */
#include "compose/payout_options_file.h"

#include "base/bytes.h"
#include "base/file_bytes.h"

#include <cctype>
#include <system_error>

namespace cw {
namespace {

constexpr std::size_t kNameCharacters = 5;

void putText(Bytes& out, const std::string& text)
{
    // The length field is 16 bits; a longer text is cut to what it can say.
    const std::size_t length = std::min<std::size_t>(text.size(), 0xFFFF);
    appendLittleEndian(out, static_cast<std::uint32_t>(length), 2);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Reads forward through the file; every read checks what is left first, and once the bytes run out
// every later read fails too.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool byte(std::uint8_t& value)
    {
        if (!has(1))
            return false;
        value = bytes_[at_++];
        return true;
    }
    bool word(std::uint16_t& value)
    {
        if (!has(2))
            return false;
        value = static_cast<std::uint16_t>(readLittleEndian(bytes_, at_, 2));
        at_ += 2;
        return true;
    }
    bool text(std::string& value)
    {
        std::uint16_t length = 0;
        // When the characters are cut off, value is left untouched although the length has already
        // been consumed.
        if (!word(length) || !has(length))
            return false;
        value.assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += length;
        return true;
    }

private:
    bool has(std::size_t count)
    {
        // at_ moves on only after a check has passed, so it never exceeds the size and the
        // subtraction cannot wrap.
        if (failed_ || bytes_.size() - at_ < count)
            failed_ = true;
        return !failed_;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Fills the device in file order. Fields read before a failure keep their new values, so false can
// mean a partly filled entry.
bool readRecord(RecordReader& in, PayoutDevice& device)
{
    std::uint16_t encrypted = 0;
    if (!in.byte(device.address) || !in.word(encrypted))
        return false;
    device.encrypted = encrypted != 0;
    return in.text(device.key) && in.text(device.checksum) && in.text(device.security) && in.text(device.desKey);
}

} // namespace

std::string SavedOptionsFileName(const std::string& description)
{
    // Cuts by bytes and takes a shorter description whole. For example, "AB/12 x" is cut to
    // "AB/12" and ends as "AB_12.cop".
    std::string name = description.substr(0, kNameCharacters);
    for (char& c : name) {
        // isalnum is undefined for negative char values, hence the unsigned copy. The ASCII test
        // keeps a locale from letting accented letters through.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool ascii = u < 0x80;
        if (!(ascii && (std::isalnum(u) || c == ' ' || c == '-' || c == '_')))
            c = '_';
    }
    return name + ".cop";
}

std::filesystem::path SavedOptionsPath(const std::filesystem::path& dataFolder, const std::string& description)
{
    return dataFolder / SavedOptionsFileName(description);
}

Bytes EncodePayoutOptions(const PayoutDeviceTable& table)
{
    Bytes out;
    for (int k = 0; k < kSavedPayoutEntries; ++k) {
        const PayoutDevice& device = table[k];
        out.push_back(device.address);
        // Both bytes are the same, so the byte order of this field does not matter.
        const std::uint8_t flag = device.encrypted ? 0xFF : 0x00;
        out.insert(out.end(), {flag, flag});
        for (const std::string* text : {&device.key, &device.checksum, &device.security, &device.desKey})
            putText(out, *text);
    }
    return out;
}

void DecodePayoutOptions(std::span<const std::uint8_t> bytes, PayoutDeviceTable& table)
{
    for (int k = 0; k < kSavedPayoutEntries; ++k)
        table[k] = PayoutDevice{};
    RecordReader in(bytes);
    // The reading happens in the loop condition: the first record that ends early stops the loop,
    // and later entries stay as cleared above.
    for (int k = 0; k < kSavedPayoutEntries && readRecord(in, table[k]); ++k) {
    }
}

bool SavePayoutOptions(const PayoutDeviceTable& table, const std::filesystem::path& file, std::string& error)
{
    const Bytes bytes = EncodePayoutOptions(table);
    return replaceFileBytes(file, bytes, error);
}

bool LoadSavedOptions(PayoutDeviceTable& table, const std::filesystem::path& file, std::string& error)
{
    std::error_code ec;
    // Looks at the name itself without following a link, so a link whose target is gone counts as
    // present and is left to the read below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        error = "The saved payout options file " + file.filename().string() +
                " is no longer in the data folder. The payout options are unchanged.";
        return false;
    }
    // A few records; anything far larger is not such a file.
    constexpr FileKind kOptionsFile{"payout options file", 64 * 1024};
    Bytes bytes;
    std::string reason;
    if (!readFileBytes(file, bytes, reason, kOptionsFile)) {
        error = "The saved payout options file " + file.filename().string() + " could not be read (" + reason +
                "). The payout options are unchanged.";
        return false;
    }
    DecodePayoutOptions(bytes, table);
    return true;
}

} // namespace cw
