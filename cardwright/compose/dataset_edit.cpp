/*
 * Turns a parsed dataset model into the tree and list rows of a view, and applies the user's edits
 * to that model. DrawDataset first rebuilds the per-channel tables from the faces and then builds
 * the view from them, so those tables are only as fresh as the last draw. The commit functions
 * test their text before they touch the model and finish in redraw, which draws and then writes
 * back. The view built inside redraw is dropped, so a caller that wants the new rows has to call
 * DrawDataset itself.
 */
#include "compose/dataset_edit.h"

#include "base/bytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace cw {
namespace {

std::string channelValueText(const DatasetModel& model, int k)
{
    // The product is taken in 64 bits because the multiplier is a 32-bit field. A channel value of
    // 5 with multiplier 100 and currency EUR gives "EUR 500".
    return AnsiToUtf8(model.currencyCode) + " " + std::to_string(std::uint64_t{model.channelValue[k]} * model.valueMultiplier);
}

// "Real Value" of a present channel: the last ccTalk country entry whose code starts the bill id.
std::string realValue(const DatasetModel& model, int k)
{
    // The id is read as a two-character country code followed by four digits. For "EU0005A" with
    // multiplier 100 and 2 decimals the result is 100 * 5 / 10^2, shown as "05.00".
    const std::string& bill = model.cctBillId[k];
    if (bill.size() < 6)
        return {};
    long a = 0;
    for (int i = 2; i < 6; ++i)
        a = a * 10 + (static_cast<unsigned char>(bill[i]) - '0');
    std::string value;
    // Both limits are needed: cctCountryCount is the raw byte from the file and can be larger than
    // the three entries the arrays hold.
    for (int j = 1; j <= model.cctCountryCount && j <= kCctCountries; ++j) {
        if (model.cctCountry[j] != bill.substr(0, 2))
            continue;
        const double real = model.cctMultiplier[j] * static_cast<double>(a) / std::pow(10.0, model.cctDecimals[j]);
        char text[64];
        std::snprintf(text, sizeof text, "%05.2f", real);
        value = text;
    }
    return value;
}

// Builds one channel's node with a leaf for each face paying on it. The caller passes the same
// keys set for every channel, so equal face names on different channels also get different keys. A
// single inhibited face is enough to grey the whole channel.
TreeNode channelNode(const DatasetModel& model, int k, std::set<std::string>& keys)
{
    TreeNode node;
    node.key = "Channel " + std::to_string(k);
    node.image = NodeImage::Note;
    node.channel = k;
    bool inhibited = false;
    for (std::size_t f = 0; f < model.faces.size(); ++f) {
        const FaceRecord& face = model.faces[f];
        if (face.channel != k)
            continue;
        TreeNode leaf;
        // Two faces of one name both show; the key is made unique, the text stays the name.
        const std::string name = AnsiToUtf8(face.name);
        leaf.key = name;
        // The insert both tests and reserves the key. Three faces named "A" get the keys "A",
        // "A#2" and "A#3".
        for (int n = 2; !keys.insert(leaf.key).second; ++n)
            leaf.key = name + "#" + std::to_string(n);
        leaf.text = name;
        leaf.image = face.inhibit != 0 ? NodeImage::FaceInhibited : NodeImage::Face;
        leaf.channel = k;
        leaf.face = static_cast<int>(f);
        inhibited = inhibited || face.inhibit != 0;
        node.children.push_back(std::move(leaf));
    }
    node.text = "Channel " + std::to_string(k) + " (" + model.channelValueText[k] + ")" +
                " Pulses: " + std::to_string(model.channelPulses[k]);
    if (inhibited)
        node.text += " (Inhibited)";
    node.grey = inhibited;
    return node;
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

unsigned hexByte(const std::string& text, std::size_t at)
{
    // The text must hold hexadecimal digits at this position, since stoul throws when it finds
    // none. The country code meets this: the reader builds it from two hex2 results and
    // CommitMdbCell takes only four hexadecimal digits.
    return static_cast<unsigned>(std::stoul(text.substr(at, 2), nullptr, 16));
}

std::string notValid(const std::string& text)
{
    return text + " is not a valid value setting.";
}

// A number in 0..maximum, or the list's refusal.
std::optional<long long> inRange(const std::string& text, long long maximum)
{
    // Rounding comes before the range test, so with a maximum of 255 the text "255.4" is taken as
    // 255, while "255.5" rounds to 256 and is refused.
    const std::optional<long long> n = ParseNumber(text);
    if (!n || *n < 0 || *n > maximum)
        return std::nullopt;
    return n;
}

void redraw(DatasetModel& model)
{
    // The draw must come first. The write-back blanks the bill id of a channel without faces, and
    // with channelPresent flags from before the edit a channel that has just received faces would
    // lose its id in the header section.
    DrawDataset(model);
    WriteBackModel(model);
}

} // namespace

std::optional<long long> ParseNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string whole, fraction;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        whole.push_back(text[i++]);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            fraction.push_back(text[i++]);
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Any text left over, as in "12a" or "1,5", refuses the number, and so does a lone sign or
    // point; ".5" is accepted. At most 15 whole digits keep stoll from overflowing.
    if (i != text.size() || (whole.empty() && fraction.empty()) || whole.size() > 15)
        return std::nullopt;
    long long n = whole.empty() ? 0 : std::stoll(whole);
    // Halves go to the even neighbour; anything past the first fraction digit breaks a tie upwards.
    if (!fraction.empty()) {
        // Examples: "2.5" gives 2, "3.5" gives 4, and "2.51" gives 3 because of the digit beyond
        // the half.
        const int first = fraction[0] - '0';
        const bool beyond = fraction.find_first_not_of('0', 1) != std::string::npos;
        if (first > 5 || (first == 5 && (beyond || n % 2 == 1)))
            ++n;
    }
    // The sign is applied after rounding, so negative numbers mirror positive ones: "-2.5" gives
    // -2.
    return negative ? -n : n;
}

DatasetView DrawDataset(DatasetModel& model)
{
    // A channel without faces keeps the value text and pulses of an earlier draw, so
    // channelPresent has to be tested before those are used.
    for (int k = 1; k <= kChannels; ++k) {
        model.channelPresent[k] = false;
        for (const FaceRecord& face : model.faces) {
            if (face.channel == k) {
                model.channelValueText[k] = channelValueText(model, k);
                // The pulse count shown for a channel is that of its first face in table order.
                model.channelPulses[k] = static_cast<std::uint32_t>(face.pulses);
                model.channelPresent[k] = true;
                break;
            }
        }
    }
    DatasetView view;
    view.root.key = AnsiToUtf8(model.description);
    view.root.text = view.root.key;
    view.root.image = NodeImage::Validator;
    // The root's key is reserved at the start, so a face named like the dataset description gets a
    // numbered key.
    std::set<std::string> keys = {view.root.key};
    for (int k = 1; k <= kChannels; ++k)
        if (model.channelPresent[k])
            view.root.children.push_back(channelNode(model, k, keys));

    for (int k = 1; k <= kChannels; ++k) {
        ListRow row{"CH" + std::to_string(k), {std::to_string(k), "", ""}};
        if (model.channelPresent[k]) {
            row.cells[1] = AnsiToUtf8(model.cctBillId[k]);
            row.cells[2] = realValue(model, k);
        }
        view.cctChannels.push_back(std::move(row));
    }
    for (int j = 1; j <= model.cctCountryCount && j <= kCctCountries; ++j)
        view.cctCountries.push_back({AnsiToUtf8(model.cctCountry[j]),
                                     {AnsiToUtf8(model.cctCountry[j]), std::to_string(model.cctMultiplier[j]),
                                      std::to_string(model.cctDecimals[j])}});
    view.mdb = {{"Country Code", {"Country Code", model.mdbCountryCode}},
                {"Value Multiplier", {"Value Multiplier ", std::to_string(model.mdbScaling)}},
                {"Dec Place", {"Dec Place", model.mdbDecimals}}};
    for (int i = 0; i < kId003Channels; ++i)
        view.id003.push_back({"Channel " + std::to_string(i + 1),
                              {"Channel " + std::to_string(i), "6" + std::to_string(i) + " " + model.id003Row[i + 1]}});
    return view;
}

// Writes at fixed offsets without testing sizes. The model must come from ParseDataset, which
// refuses a header section under 235 bytes or a face table too short for its records, and faces
// must keep its length and order.
void WriteBackModel(DatasetModel& model)
{
    for (std::size_t k = 0; k < model.faces.size(); ++k) {
        // The records follow a five-byte lead. With a stride of 20, the face at index 2 starts at
        // byte 45 and its channel is at byte 59. Bytes of the record that are not set here stay as
        // loaded.
        const std::size_t at = 5 + k * model.faceStride;
        const FaceRecord& face = model.faces[k];
        model.faceTable[at + 14] = static_cast<std::uint8_t>(face.channel);
        writeLittleEndian(model.faceTable, at + 15, static_cast<unsigned>(face.pulses), 2);
        model.faceTable[at + 18] = static_cast<std::uint8_t>(face.inhibit);
    }
    Bytes& h = model.headerSection;
    h[24] = 255;
    h[41] = model.channelCount;
    for (int k = 1; k <= kChannels; ++k) {
        h[41 + k] = model.channelValue[k];
        h[57 + k] = model.channelAttribute[k];
    }
    for (int j = 1; j <= kCctCountries; ++j) {
        h[102 + j] = model.cctDecimals[j];
        // The multipliers fill bytes 97 to 102, low byte first, and the decimals follow in 103 to
        // 105, the same places ReadInterfaceFields reads.
        writeLittleEndian(h, 95 + 2 * j, model.cctMultiplier[j], 2);
    }
    for (int k = 1; k <= kChannels; ++k)
        writeText(h, 106 + 7 * (k - 1), model.channelPresent[k] ? model.cctBillId[k] : std::string(), 7, ' ');
    h[90] = static_cast<std::uint8_t>(std::min<int>(model.cctCountryCount, kCctCountries));
    // The decimals stay in the model as typed, so "2.0" is still shown that way but is written as
    // 2. CommitMdbCell has already limited the number to one byte.
    h[232] = static_cast<std::uint8_t>(ParseNumber(model.mdbDecimals).value_or(0));
    writeLittleEndian(h, 230, model.mdbScaling, 2);
    h[228] = static_cast<std::uint8_t>(hexByte(model.mdbCountryCode, 0));
    h[229] = static_cast<std::uint8_t>(hexByte(model.mdbCountryCode, 2));
    writeText(h, 218, model.auxText, 4, ' ');
    for (int i = 1; i <= 6; ++i)
        h[221 + i] = model.id003Byte[i];
    // Entries 7 and 8 are apart from the first six because bytes 228 to 232 between them hold the
    // MDB fields.
    h[233] = model.id003Byte[7];
    h[234] = model.id003Byte[8];
}

EditRefusal CommitCctCountryCell(DatasetModel& model, int row, int column, const std::string& text)
{
    if (row < 1 || row > model.cctCountryCount || row > kCctCountries || column < 2 || column > 3)
        return notValid(text);
    // The maxima are those of the fields: 16 bits for the multiplier, 8 bits for the decimals.
    const std::optional<long long> n = inRange(text, column == 2 ? 65535 : 255);
    if (!n)
        return notValid(text);
    if (column == 2)
        model.cctMultiplier[row] = static_cast<std::uint16_t>(*n);
    else
        model.cctDecimals[row] = static_cast<std::uint8_t>(*n);
    redraw(model);
    return std::nullopt;
}

EditRefusal CommitMdbCell(DatasetModel& model, int row, const std::string& text)
{
    switch (row) {
    case 1:
        // The exact length matters as much as the digits, because WriteBackModel reads two digits
        // at position 0 and two at position 2.
        if (text.size() != 4 || !std::all_of(text.begin(), text.end(), isHexDigit))
            return notValid(text);
        model.mdbCountryCode = text;
        break;
    case 2: {
        const std::optional<long long> n = inRange(text, 65535);
        if (!n)
            return notValid(text);
        model.mdbScaling = static_cast<std::uint16_t>(*n);
        break;
    }
    case 3:
        if (!inRange(text, 255))
            return notValid(text);
        model.mdbDecimals = text;
        break;
    default:
        return notValid(text);
    }
    redraw(model);
    return std::nullopt;
}

EditRefusal SetChannelPulses(DatasetModel& model, int channel, const std::string& text)
{
    const std::optional<long long> n = ParseNumber(text);
    if (!n)
        return text + " is not a valid pulse value";
    if (*n <= 0 || *n > 65535)
        return text + " is out of range. Max value is 65536, min value is 1";
    // The number is stored in the faces alone; channelPulses follows from them at the redraw. For
    // a channel without faces nothing is stored, yet the edit counts as made.
    for (FaceRecord& face : model.faces)
        if (face.channel == channel)
            face.pulses = static_cast<std::int32_t>(*n);
    redraw(model);
    return std::nullopt;
}

std::optional<std::string> MoveChannelQuestion(const DatasetModel& model, int from, int to)
{
    // The comparison uses the presence flags and value texts of the last draw, so DrawDataset must
    // have run on this model before.
    if (from < 1 || from > kChannels || to < 1 || to > kChannels || from == to || !model.channelPresent[to] ||
        model.channelValueText[to] == model.channelValueText[from])
        return std::nullopt;
    return "Channel " + std::to_string(to) + " already pays " + model.channelValueText[to] + ". Move the " +
           model.channelValueText[from] + " faces onto it?";
}

void MoveChannel(DatasetModel& model, int from, int to)
{
    // Equal channels must stop here: the steps below copy the source to the target and then clear
    // the source, which would wipe the channel's own value and id.
    if (from < 1 || from > kChannels || to < 1 || to > kChannels || from == to)
        return;
    for (FaceRecord& face : model.faces)
        if (face.channel == from)
            face.channel = static_cast<std::int16_t>(to);
    // Faces already on the target stay there and from now on pay the source's value, since a face
    // takes its value from its channel.
    model.channelValue[to] = model.channelValue[from];
    model.channelValue[from] = 0;
    model.channelAttribute[to] = model.channelAttribute[from];
    model.channelAttribute[from] = 2;
    // The count is the number of the highest channel with a value, not how many have one: values
    // on channels 1, 2 and 5 give 5.
    model.channelCount = 0;
    for (int k = 1; k <= kChannels; ++k)
        if (model.channelValue[k] > 0)
            model.channelCount = static_cast<std::uint8_t>(k);
    model.cctBillId[to] = model.cctBillId[from];
    model.cctBillId[from].clear();
    model.id003Row[to] = model.id003Row[from];
    model.id003Row[from] = "00 00 00";
    model.id003Byte[to] = model.id003Byte[from];
    model.id003Byte[from] = 0;
    redraw(model);
}

} // namespace cw
