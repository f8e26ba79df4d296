// The maker's dataset and bezel files must have the layout the program reads: these tests decode the
// files with their own byte offsets, so a field the maker writes one byte off, or in the wrong byte
// order, fails here.
#include "update_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/wait.h>

namespace {

using cardmaker::Bytes;
using cardmaker::DatasetFileOptions;
using cardmaker::DatasetOptions;

// Builds the number with the first byte as the most significant, so 01 02 gives 0x0102. Reading
// through at() makes an offset past the end throw instead of giving a made-up value.
uint32_t Be(const Bytes& b, std::size_t at, int width)
{
    uint32_t v = 0;
    for (int k = 0; k < width; ++k)
        v = v << 8 | b.at(at + k);
    return v;
}

// Runs from the last byte down to the first, so 34 12 gives 0x1234. Past the end it throws, like
// its big-endian counterpart.
uint32_t Le(const Bytes& b, std::size_t at, int width)
{
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k)
        v = v << 8 | b.at(at + k);
    return v;
}

// The range is not checked here, so at + n must not exceed the size of b.
std::string Text(const Bytes& b, std::size_t at, std::size_t n)
{
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Copies the bytes from the first offset up to, but not including, the second. Both must lie
// within b.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// These three sizes place the parts that follow the firmware. With the default 32768 firmware
// bytes the directory starts at 128 + 32768 = 32896, the interface block at 32896 + 114688 =
// 147584, and the dataset, when there is no gap, at 147584 + 45056 = 192640.
constexpr std::size_t kDirectory = 4096;
constexpr std::size_t kBlockAfterFirmware = 114688;
constexpr std::size_t kBlock = 45056;

// A dataset read the way the program reads one, from its own offsets.
struct Decoded {
    uint8_t format = 0;
    std::string mark;
    // Counted from the start of the dataset, not of the file, so the file's own dataset offset has
    // to be added before they are used on a whole file.
    uint32_t nameAt = 0, faceAt = 0, tailAt = 0;
    int faceCount = 0;
    std::string currency;
    uint32_t multiplier = 0;
    int channelCount = 0;
    Bytes values, attributes;
    int cctCount = 0;
    // These lists hold three entries whatever the count says, because the dataset has three fixed
    // slots. Entries from cctCount on are unused.
    std::vector<std::string> cctCountries;
    std::vector<uint32_t> cctMultipliers;
    Bytes cctDecimals;
    std::vector<std::string> billIds;
    std::string aux;
    Bytes id003;
    uint32_t mdbCountry = 0, mdbScaling = 0;
    int mdbDecimals = 0;
    std::string description;
    uint32_t stride = 0;
    std::vector<cardmaker::Face> faces;
    // As stored in the first two bytes of each face record, not as recomputed.
    std::vector<uint32_t> checksums;
    std::size_t tailLength = 0;
};

// CRC-16 with polynomial 0x8005 from 0xFFFF, most significant bit first, as the datasets' checksums use.
uint16_t Crc16(const Bytes& b, std::size_t from, std::size_t to)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = from; i < to; ++i) {
        // The new byte enters the upper half of the register, since the bits are taken from the
        // top. The cast after each shift drops the bit that leaves the 16-bit register.
        crc ^= static_cast<uint16_t>(b.at(i) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Reads a dataset that starts at offset 0 of d and needs its 235 bytes of fixed fields to be
// present. It also checks both kinds of checksum and that the sections meet without a gap, so a
// test that decodes anything checks these as well. Those checks do not stop the decoding.
Decoded Decode(const Bytes& d)
{
    Decoded r;
    r.format = d.at(0);
    r.mark = Text(d, 5, 2);
    r.nameAt = Le(d, 7, 4);
    r.faceAt = Le(d, 11, 4);
    r.tailAt = Le(d, 15, 4);
    r.faceCount = d.at(19);
    r.currency = Text(d, 35, 3);
    // Stored with the highest byte first, unlike the three section offsets above: 01 23 45 means
    // 0x012345.
    r.multiplier = d.at(38) * 65536u + d.at(39) * 256u + d.at(40);
    r.channelCount = d.at(41);
    r.values = Slice(d, 42, 58);
    r.attributes = Slice(d, 58, 74);
    r.cctCount = d.at(90);
    for (std::size_t j = 0; j < 3; ++j) {
        // The slots are stored by column and not by country: three codes from 91, three
        // multipliers from 97, three decimals from 103. Country 1 therefore has its code at 93,
        // its multiplier at 99 and its decimals at 104.
        r.cctCountries.push_back(Text(d, 91 + 2 * j, 2));
        r.cctMultipliers.push_back(Le(d, 97 + 2 * j, 2));
    }
    r.cctDecimals = Slice(d, 103, 106);
    // Sixteen ids of seven characters fill 106 to 217, which is why the next field starts at 218.
    for (std::size_t k = 0; k < 16; ++k)
        r.billIds.push_back(Text(d, 106 + 7 * k, 7));
    r.aux = Text(d, 218, 4);
    // The eight ID003 bytes are stored in two pieces, six from 222 and two from 233, with the MDB
    // fields between them. They are joined here in channel order.
    r.id003 = Slice(d, 222, 228);
    r.id003.push_back(d.at(233));
    r.id003.push_back(d.at(234));
    // The two neighbouring fields use opposite byte orders: the country is big-endian, the scaling
    // little-endian.
    r.mdbCountry = Be(d, 228, 2);
    r.mdbScaling = Le(d, 230, 2);
    r.mdbDecimals = d.at(232);

    // The texts start after five bytes at the head of the name section. Each has one length byte
    // in front, first the description and then one name for each face, so they can only be found
    // by stepping through them in order.
    std::size_t at = r.nameAt + 5;
    r.description = Text(d, at + 1, d.at(at));
    at += 1 + d.at(at);
    r.stride = Le(d, r.faceAt + 3, 2);
    for (int k = 0; k < r.faceCount; ++k) {
        // Records start five bytes into the face table and are spaced by the stride stored there.
        // With a stride of 24, record 2 starts 48 bytes after record 0.
        const std::size_t record = r.faceAt + 5 + k * r.stride;
        cardmaker::Face face{Text(d, at + 1, d.at(at)), d.at(record + 14), static_cast<int>(Le(d, record + 15, 2)),
                             d.at(record + 18) != 0};
        at += 1 + d.at(at);
        r.faces.push_back(face);
        r.checksums.push_back(Le(d, record, 2));
        // The sum covers the record from its third byte to its end, filler included. The first two
        // bytes hold the sum itself and are left out.
        EXPECT_EQ(Le(d, record, 2), Crc16(d, record + 2, record + r.stride)) << "face record " << k;
    }
    EXPECT_EQ(at, r.faceAt) << "the names fill the name section";
    EXPECT_EQ(r.faceAt + 5 + r.faceCount * r.stride, r.tailAt) << "the records fill the face table";
    r.tailLength = d.size() - r.tailAt;
    // Covers everything from offset 5 to the name section. The format byte at 0 and the sum itself
    // lie outside it.
    EXPECT_EQ(Le(d, 3, 2), Crc16(d, 5, r.nameAt)) << "header section checksum";
    return r;
}

// Gives the dataset's position counted from the start of the file, stored big-endian in the four
// bytes from 58.
std::size_t DatasetAt(const Bytes& file)
{
    return Be(file, 58, 4);
}

// Takes everything from the dataset offset to the end of the file, so bytes added at the end count
// as part of the tail section.
Decoded DecodeFile(const Bytes& file)
{
    return Decode(Slice(file, DatasetAt(file), file.size()));
}

TEST(UpdateFileMaker, DatasetFileHeaderAndBody)
{
    struct Case {
        const char* what;
        DatasetFileOptions options;
        bool st, extraA, extraB;
        std::size_t firmware, gap;
        std::string imageName, datasetName;
        std::vector<std::string> interfaces;
    };
    DatasetFileOptions st;
    st.st = true;
    st.extraSectionA = true;
    // The image name is 16 characters: this code, then the version, then blanks. "TK0999" and "X1"
    // are therefore followed by eight blanks in the table below.
    st.modelCode = "TK0999";
    st.imageVersion = "X1";
    DatasetFileOptions small;
    small.extraSectionB = true;
    small.firmwareLength = 1000;
    small.datasetGap = 300;
    small.interfaces = {};
    small.datasetName = "ABC";
    DatasetFileOptions many; // more codes than the directory holds: the first 15 are written
    many.firmwareLength = 1;
    many.interfaces = {"VLP", "PAR", "PL1", "SIO", "CCT", "CC1", "CC2", "MDB",
                       "SP4", "NIS", "CCN", "ID3", "IGT", "SP1", "XYZ", "ONE"};
    // Leaves out the last of the sixteen codes, which is the one expected to be dropped.
    const std::vector<std::string> fifteen(many.interfaces.begin(), many.interfaces.end() - 1);
    const Case cases[] = {
        {"defaults", {}, false, false, false, 32768, 0, "TK0480V2.41.07A ", "EUR24001",
         {"VLP", "PAR", "PL1", "CCT", "MDB", "ID3"}},
        {"TK480ST, extra section A, other model", st, true, true, false, 32768, 0, "TK0999X1        ", "EUR24001",
         {"VLP", "PAR", "PL1", "CCT", "MDB", "ID3"}},
        {"extra section B, gap before the dataset", small, false, false, true, 1000, 300, "TK0480V2.41.07A ",
         "ABC     ", {}},
        {"a full interface directory", many, false, false, false, 1, 0, "TK0480V2.41.07A ", "EUR24001", fifteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = cardmaker::MakeDatasetFile(c.options);
        EXPECT_EQ(file.at(5) == '*', c.st);
        EXPECT_EQ(Be(file, 7, 4), c.firmware);
        EXPECT_EQ(file.at(26) != 0, c.extraB);
        EXPECT_EQ(file.at(29) != 0, c.extraA);
        EXPECT_EQ(Text(file, 32, 16), c.imageName);
        EXPECT_EQ(Text(file, 48, 8), c.datasetName);
        const std::size_t directory = 128 + c.firmware;
        const std::size_t block = directory + kBlockAfterFirmware;
        // Stops the test on a mismatch, because the reads further down would otherwise decode
        // bytes from the wrong place.
        ASSERT_EQ(DatasetAt(file), block + kBlock + c.gap);
        ASSERT_GT(file.size(), DatasetAt(file) + 235);

        std::vector<std::string> codes;
        // The count is one byte at 4048 of the directory, and the codes follow with three
        // characters each. Fifteen codes end at 4049 + 45 = 4094, inside the 4096 bytes; a
        // sixteenth would end at 4097.
        for (int k = 0; k < file.at(directory + 4048); ++k)
            codes.push_back(Text(file, directory + 4049 + 3 * k, 3));
        EXPECT_EQ(codes, c.interfaces);

        // Between the directory and the interface block the flash is erased; the block itself is data.
        const auto erased = [&](std::size_t from, std::size_t to) {
            return std::count(file.begin() + static_cast<std::ptrdiff_t>(from),
                              file.begin() + static_cast<std::ptrdiff_t>(to), 0xFF);
        };
        EXPECT_EQ(erased(directory + kDirectory, block), static_cast<long>(block - directory - kDirectory));
        // Evenly spread filler holds 0xFF about once in 256 bytes, some 176 times in this block.
        // The limit of 901 leaves room for chance and still fails on a block that was left erased.
        EXPECT_LT(erased(block, block + kBlock), static_cast<long>(kBlock / 50));
        // Looks at the first and last 16 bytes, so that a block starting late or ending early is
        // noticed, which the count over the whole block could miss.
        EXPECT_LT(erased(block, block + 16), 16);
        EXPECT_LT(erased(block + kBlock - 16, block + kBlock), 16);
        EXPECT_EQ(DecodeFile(file).mark, "DS");
    }
}

TEST(UpdateFileMaker, DefaultDatasetIsAEuroValidator)
{
    const Bytes file = cardmaker::MakeDatasetFile({});
    const Decoded d = DecodeFile(file);
    EXPECT_EQ(d.format, 6);
    EXPECT_EQ(d.nameAt, 256u);
    EXPECT_EQ(d.currency, "EUR");
    EXPECT_EQ(d.multiplier, 1u);
    EXPECT_EQ(d.channelCount, 6);
    EXPECT_EQ(d.values, Bytes({5, 10, 20, 50, 100, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.cctCount, 1);
    EXPECT_EQ(d.cctCountries[0], "EU");
    EXPECT_EQ(d.cctMultipliers[0], 100u);
    EXPECT_EQ(d.cctDecimals[0], 2);
    EXPECT_EQ(d.billIds[0], "EU0005A");
    EXPECT_EQ(d.billIds[5], "EU0200A");
    EXPECT_EQ(d.billIds[6], "       ");
    EXPECT_EQ(d.id003, Bytes({0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}));
    EXPECT_EQ(d.mdbCountry, 0x1978u);
    EXPECT_EQ(d.mdbScaling, 5u);
    EXPECT_EQ(d.mdbDecimals, 2);
    EXPECT_EQ(d.stride, 24u);
    ASSERT_EQ(d.faceCount, 12);
    const int pulses[] = {1, 2, 4, 10, 20, 40};
    for (int k = 0; k < 12; ++k) {
        // Faces come in pairs, front then back, for each note. Face 5 belongs to note 2, so it has
        // channel 3, 4 pulses and the name "20 EUR back".
        const int note = k / 2;
        EXPECT_EQ(d.faces[k].channel, note + 1);
        EXPECT_EQ(d.faces[k].pulses, pulses[note]);
        EXPECT_FALSE(d.faces[k].inhibit);
        EXPECT_EQ(d.faces[k].name,
                  std::to_string(d.values[note]) + " EUR " + (k % 2 == 0 ? "front" : "back"));
    }
    EXPECT_EQ(d.tailLength, 1500u);
    // The default file must end in a partial 128-byte block, or asking for an exact multiple of it
    // would show nothing.
    EXPECT_NE(file.size() % 128, 0u);
    // MakeDataset gives the same bytes as the file holds from its dataset offset.
    EXPECT_EQ(cardmaker::MakeDataset({}), Slice(file, DatasetAt(file), file.size()));
}

// Round trips through the decoder, with the byte order of the multi-byte fields checked by hand.
TEST(UpdateFileMaker, DatasetFieldsAtTheirOffsets)
{
    DatasetOptions edge;
    edge.format = 5;
    edge.headerSection = 0; // the smallest header section that holds every field
    edge.currency = "GBP";
    edge.valueMultiplier = 0x012345;
    edge.channelValues = {7, 0, 0, 250};
    edge.channelAttributes = {};
    // Only the last of the sixteen attributes is set, so a table that is too short or shifted by
    // one byte shows up.
    edge.channelAttributes[15] = 0xA5;
    edge.ccTalkCountries = {{"GB", 0x1234, 2}, {"IM", 1, 0}, {"JE", 65535, 3}};
    // An empty id is left for the maker to work out from the country and the channel value, while
    // a given one is written as it stands. Both the first and the last channel are covered.
    edge.billIds = {"", "GB0100B", "", "", "", "", "", "", "", "", "", "", "", "", "", "ZZ9999Z"};
    edge.auxText = "AB";
    edge.id003Bytes = {1, 2, 3, 4, 5, 6, 0x52, 0xFE};
    edge.mdbCountry = 0x0001;
    // The two bytes differ, so writing them in the wrong order changes the value read back.
    edge.mdbScaling = 0x0302;
    edge.mdbDecimals = 9;
    edge.description = "";
    edge.faces = {{"no channel", 0, 40000, true}, {"above 16", 17, 0, false}, {std::string(255, 'n'), 16, 65535, true}};
    // The smallest stride that holds a record, whose last field, the inhibit mark, is at byte 18.
    edge.faceStride = 19;
    edge.tailSection = 0;
    DatasetOptions none;
    none.faces = {};
    none.faceStride = 40;
    none.headerSection = 300;
    none.tailSection = 7;
    none.ccTalkCountries = {};
    // Longer than a single length byte can describe, so 255 characters are expected back.
    none.description = std::string(300, 'd');

    for (const DatasetOptions& o : {edge, none}) {
        const Bytes bytes = cardmaker::MakeDataset(o, 5);
        const Decoded d = Decode(bytes);
        EXPECT_EQ(d.format, o.format);
        EXPECT_EQ(d.mark, "DS");
        // The fixed fields end at 234, so the names cannot start before 235 even when a smaller
        // header section is asked for. The first set asks for 0 and gets 235, the second gets its
        // 300.
        EXPECT_EQ(d.nameAt, std::max<std::size_t>(o.headerSection, 235));
        EXPECT_EQ(d.currency, o.currency);
        EXPECT_EQ(d.multiplier, o.valueMultiplier);
        EXPECT_EQ(d.values, Bytes(o.channelValues.begin(), o.channelValues.end()));
        EXPECT_EQ(d.attributes, Bytes(o.channelAttributes.begin(), o.channelAttributes.end()));
        EXPECT_EQ(d.cctCount, static_cast<int>(o.ccTalkCountries.size()));
        // Compares only the countries that were given; the unused slots are not checked.
        for (std::size_t j = 0; j < o.ccTalkCountries.size(); ++j) {
            EXPECT_EQ(d.cctCountries[j], o.ccTalkCountries[j].code);
            EXPECT_EQ(d.cctMultipliers[j], o.ccTalkCountries[j].multiplier);
            EXPECT_EQ(d.cctDecimals[j], o.ccTalkCountries[j].decimals);
        }
        EXPECT_EQ(d.id003, Bytes(o.id003Bytes.begin(), o.id003Bytes.end()));
        EXPECT_EQ(d.mdbCountry, o.mdbCountry);
        EXPECT_EQ(d.mdbScaling, o.mdbScaling);
        EXPECT_EQ(d.mdbDecimals, o.mdbDecimals);
        EXPECT_EQ(d.description, o.description.substr(0, 255));
        EXPECT_EQ(d.stride, o.faceStride);
        ASSERT_EQ(d.faces.size(), o.faces.size());
        for (std::size_t k = 0; k < o.faces.size(); ++k) {
            EXPECT_EQ(d.faces[k].name, o.faces[k].name);
            EXPECT_EQ(d.faces[k].channel, o.faces[k].channel);
            EXPECT_EQ(d.faces[k].pulses, o.faces[k].pulses);
            EXPECT_EQ(d.faces[k].inhibit, o.faces[k].inhibit);
        }
        EXPECT_EQ(d.tailLength, o.tailSection);
    }

    const Bytes b = cardmaker::MakeDataset(edge, 5);
    const Decoded d = Decode(b);
    EXPECT_EQ(d.channelCount, 4); // channel 4 is the highest with a value
    EXPECT_EQ(Slice(b, 38, 41), Bytes({0x01, 0x23, 0x45}));
    EXPECT_EQ(Slice(b, 97, 99), Bytes({0x34, 0x12}));
    EXPECT_EQ(Slice(b, 228, 232), Bytes({0x00, 0x01, 0x02, 0x03}));
    const std::size_t first = d.faceAt + 5;
    // 40000 is 0x9C40, stored with its low byte first. The zero before it is the channel, written
    // as given although it names no channel.
    EXPECT_EQ(Slice(b, first + 14, first + 17), Bytes({0x00, 0x40, 0x9C})); // pulses 40000
    EXPECT_NE(b.at(first + 18), 0);
    // The second record starts one stride of 19 bytes further on. Its channel 17 is above the
    // sixteen channels and is still written unchanged.
    EXPECT_EQ(b.at(first + 19 + 14), 17);
    // The value would be 7 x 74565 = 521955, so the four digits are held at 9999.
    EXPECT_EQ(d.billIds[0], "GB9999A") << "from the first ccTalk country; 7 x 0x012345 does not fit 4 digits";
    EXPECT_EQ(d.billIds[1], "GB0100B");
    EXPECT_EQ(d.billIds[2], "       ") << "no value on channel 3";
    EXPECT_EQ(d.billIds[15], "ZZ9999Z");
    EXPECT_EQ(d.aux, "AB  ");
    // The channel count comes from the channel values and not from the faces: this set has no
    // faces and still reports six.
    EXPECT_EQ(Decode(cardmaker::MakeDataset(none)).channelCount, 6);
}

// Returns the offsets at which two files differ. A difference in length is reported as a failure,
// and only the common part is compared.
std::set<std::size_t> Differences(const Bytes& a, const Bytes& b)
{
    EXPECT_EQ(a.size(), b.size());
    std::set<std::size_t> at;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.insert(i);
    return at;
}

// The offsets from the first up to, but not including, the second, for fields whose bytes all
// change.
std::set<std::size_t> Range(std::size_t from, std::size_t to)
{
    std::set<std::size_t> r;
    for (std::size_t i = from; i < to; ++i)
        r.insert(i);
    return r;
}

// Each option changes its own field and nothing else; the filler stays as the seed made it.
TEST(UpdateFileMaker, ChecksumsAreTheDatasetsCrc)
{
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(check, 0, check.size()), 0xAEE7) << "the known check value of this CRC";
    const Decoded d = Decode(cardmaker::MakeDataset({}));
    // Records with different contents should not all carry the same sum. A constant written in its
    // place would leave one distinct value.
    std::set<uint32_t> distinct(d.checksums.begin(), d.checksums.end());
    EXPECT_GT(distinct.size(), 1u);
}

// Each option changes its own bytes and the checksum that covers them, nothing else.
TEST(UpdateFileMaker, OptionsChangeOnlyTheirBytes)
{
    const Bytes base = cardmaker::MakeDatasetFile({});
    const std::size_t ds = DatasetAt(base);
    // Turned into an offset in the whole file, since the differences are taken between whole
    // files.
    const std::size_t record = ds + Le(base, ds + 11, 4) + 5; // face record 0
    const std::size_t directory = 128 + 32768;
    struct Case {
        const char* what;
        std::function<void(DatasetFileOptions&)> change;
        std::set<std::size_t> bytes;
    };
    // Offsets are listed only for bytes whose value really changes. Raising channel 1 from 5 to 6
    // alters its value at 42 and, in the id "EU0005A" that starts at 106, the last digit at 111. A
    // model code going from TK0480 to TK0481 alters only its sixth character, at 37.
    const Case cases[] = {
        {"TK480ST", [](auto& o) { o.st = true; }, {5}},
        {"extra section A", [](auto& o) { o.extraSectionA = true; }, {29}},
        {"extra section B", [](auto& o) { o.extraSectionB = true; }, {26}},
        {"model code", [](auto& o) { o.modelCode = "TK0481"; }, {37}},
        {"dataset name", [](auto& o) { o.datasetName = "EUR24002"; }, {55}},
        {"interface codes", [](auto& o) { o.interfaces.back() = "ID4"; }, {directory + 4049 + 5 * 3 + 2}},
        {"format", [](auto& o) { o.dataset.format = 7; }, {ds}},
        {"DS mark", [](auto& o) { o.dataset.dsMark = false; }, {ds + 5, ds + 6}},
        {"currency", [](auto& o) { o.dataset.currency = "GBP"; }, Range(ds + 35, ds + 38)},
        {"channel 1 value and its bill id", [](auto& o) { o.dataset.channelValues[0] = 6; }, {ds + 42, ds + 111}},
        {"channel 16 attribute", [](auto& o) { o.dataset.channelAttributes[15] = 9; }, {ds + 73}},
        {"second ccTalk country", [](auto& o) { o.dataset.ccTalkCountries.push_back({"GB", 0x0102, 1}); },
         {ds + 90, ds + 93, ds + 94, ds + 99, ds + 100, ds + 104}},
        {"aux text", [](auto& o) { o.dataset.auxText = "STD2"; }, {ds + 221}},
        {"ID003 channels 6 and 7",
         [](auto& o) {
             // Bytes 5 and 6 are neighbours in the option but not in the file: one ends the first
             // piece at 227 and the other starts the second at 233.
             o.dataset.id003Bytes[5] = 1;
             o.dataset.id003Bytes[6] = 2;
         },
         {ds + 227, ds + 233}},
        {"MDB country", [](auto& o) { o.dataset.mdbCountry = 0x1979; }, {ds + 229}},
        {"MDB scaling", [](auto& o) { o.dataset.mdbScaling = 0x0102; }, {ds + 230, ds + 231}},
        {"MDB decimals", [](auto& o) { o.dataset.mdbDecimals = 3; }, {ds + 232}},
        {"face 0 channel", [](auto& o) { o.dataset.faces[0].channel = 9; }, {record + 14}},
        {"face 2 pulses", [](auto& o) { o.dataset.faces[2].pulses = 0x012C; }, {record + 48 + 15, record + 48 + 16}},
        {"face 3 inhibit", [](auto& o) { o.dataset.faces[3].inhibit = true; }, {record + 72 + 18}},
    };
    const std::size_t faceCount = base.at(ds + 19);
    const std::size_t stride = Le(base, ds + Le(base, ds + 11, 4) + 3, 2);
    for (const Case& c : cases) {
        // Each case starts from fresh defaults, so changes do not add up from one row to the next.
        DatasetFileOptions o;
        c.change(o);
        std::set<std::size_t> changed = Differences(base, cardmaker::MakeDatasetFile(o));
        // Checksums follow from the bytes they cover, so their positions are dropped before
        // comparing: two in the header section and two in each face record. Erasing an offset that
        // is not in the set does nothing, so a case such as the format byte, which no checksum
        // covers, passes as well.
        changed.erase(ds + 3);
        changed.erase(ds + 4);
        for (std::size_t k = 0; k < faceCount; ++k) {
            changed.erase(record + k * stride);
            changed.erase(record + k * stride + 1);
        }
        EXPECT_EQ(changed, c.bytes) << c.what;
    }
}

TEST(UpdateFileMaker, SeedVariesOnlyTheFiller)
{
    DatasetFileOptions other;
    other.seed = 2;
    const Bytes a = cardmaker::MakeDatasetFile({});
    const Bytes b = cardmaker::MakeDatasetFile(other);
    // The same seed must give the same bytes on every call, or none of the comparisons between
    // files would mean anything.
    EXPECT_EQ(a, cardmaker::MakeDatasetFile({}));
    ASSERT_EQ(a.size(), b.size());
    const std::set<std::size_t> changed = Differences(a, b);
    const auto changedIn = [&](std::size_t from, std::size_t to) {
        return std::count_if(changed.begin(), changed.end(), [&](std::size_t i) { return i >= from && i < to; });
    };
    const std::size_t block = 128 + 32768 + kBlockAfterFirmware;
    const std::size_t ds = DatasetAt(a);
    const std::size_t tail = ds + Le(a, ds + 15, 4);
    // About one byte in 256 agrees by chance between two random fillers, so nine tenths is asked
    // for and not every byte.
    EXPECT_GT(changedIn(128, 128 + 32768), 32768 * 9 / 10);          // firmware
    EXPECT_GT(changedIn(block, block + kBlock), long(kBlock * 9 / 10)); // interface block
    EXPECT_GT(changedIn(tail, a.size()), long((a.size() - tail) * 9 / 10));
    const Decoded da = DecodeFile(a), db = DecodeFile(b);
    // The fields that carry meaning must not depend on the seed, which is checked on decoded
    // values and not on raw bytes.
    EXPECT_EQ(da.billIds, db.billIds);
    EXPECT_EQ(da.values, db.values);
    EXPECT_EQ(da.tailAt, db.tailAt);
    for (std::size_t k = 0; k < da.faces.size(); ++k)
        EXPECT_EQ(da.faces[k].pulses, db.faces[k].pulses);
}

TEST(UpdateFileMaker, ExactMultipleAndTruncatedFiles)
{
    for (std::size_t firmware : {32768u, 1000u, 1u}) {
        for (std::size_t tail : {0u, 1500u, 127u}) {
            DatasetFileOptions o;
            o.firmwareLength = firmware;
            o.dataset.tailSection = tail;
            const Bytes plain = cardmaker::MakeDatasetFile(o);
            // Nothing else changes between the two files, so any difference between them is the
            // padding.
            o.exactMultiple = true;
            const Bytes exact = cardmaker::MakeDatasetFile(o);
            SCOPED_TRACE(testing::Message() << "firmware " << firmware << ", tail " << tail);
            EXPECT_EQ(exact.size() % 128, 0u);
            // Padding stops at the next multiple: a file with 100 bytes in its last block gains
            // 28. One that already ends on a multiple must not gain a whole extra block.
            EXPECT_LT(exact.size() - plain.size(), 128u);
            EXPECT_EQ(Slice(exact, 0, plain.size()), plain) << "padding only lengthens the tail";
            EXPECT_EQ(DecodeFile(exact).tailLength, tail + exact.size() - plain.size());
        }
    }
    // A file already a multiple of 128 is left as it is.
    DatasetFileOptions o;
    o.dataset.tailSection = 0;
    // The first build, with no tail, gives the remainder, and the tail is then sized to fill it
    // up. A remainder of 0 gives a tail of 128, which is still a multiple.
    o.dataset.tailSection = 128 - cardmaker::MakeDatasetFile(o).size() % 128;
    const Bytes plain = cardmaker::MakeDatasetFile(o);
    ASSERT_EQ(plain.size() % 128, 0u);
    o.exactMultiple = true;
    EXPECT_EQ(cardmaker::MakeDatasetFile(o), plain);

    const Bytes whole = cardmaker::MakeDatasetFile({});
    const std::size_t ds = DatasetAt(whole);
    // The cuts fall inside the 128-byte header, inside the interface directory, one byte before
    // the dataset, among the dataset's first fields, and one byte before the end.
    for (std::size_t length : {std::size_t{100}, std::size_t{128 + 32768 + 4000}, ds - 1, ds + 10, whole.size() - 1}) {
        DatasetFileOptions cut;
        cut.truncateAt = length;
        const Bytes file = cardmaker::MakeDatasetFile(cut);
        EXPECT_EQ(file, Slice(whole, 0, length));
    }
    DatasetFileOptions beyond;
    // A cut beyond the end must neither lengthen nor pad the file.
    beyond.truncateAt = whole.size() + 1;
    EXPECT_EQ(cardmaker::MakeDatasetFile(beyond), whole);
}

// The name field is ten characters of type code followed by four of suffix. "TK0480BEZEL" has
// eleven, so it loses its last letter, while "OTHER" and "X" are each filled up with blanks. A
// preamble or data length of 0 is allowed and leaves only the other part after the header.
TEST(UpdateFileMaker, BezelFileLayout)
{
    struct Case {
        cardmaker::BezelFileOptions options;
        bool st;
        std::size_t preamble, data;
        std::string name;
    };
    const Case cases[] = {
        {{}, false, 512, 16384, "TK480BEZELV103"},
        {{true, "TK0480BEZEL", "", 0, 100, 3}, true, 0, 100, "TK0480BEZE    "},
        {{false, "OTHER", "X", 70000, 0, 4}, false, 70000, 0, "OTHER     X   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = cardmaker::MakeBezelFile(c.options);
        ASSERT_EQ(file.size(), 128 + c.preamble + c.data);
        EXPECT_EQ(file.at(5) == '*', c.st);
        EXPECT_EQ(Be(file, 7, 4), c.preamble);
        EXPECT_EQ(Be(file, 17, 4), c.data);
        EXPECT_EQ(Text(file, 32, 14), c.name);
        // The seed makes the preamble and the data and leaves the header fields alone.
        cardmaker::BezelFileOptions reseeded = c.options;
        reseeded.seed += 1;
        const std::set<std::size_t> changed = Differences(file, cardmaker::MakeBezelFile(reseeded));
        // Samples of the fixed header: the mark at 5, both four-byte lengths, and the first and
        // last characters of the type code and of the suffix.
        for (std::size_t field : {5, 7, 8, 9, 10, 17, 18, 19, 20, 32, 41, 42, 45})
            EXPECT_EQ(changed.count(field), 0u) << field;
        EXPECT_GT(changed.size(), (c.preamble + c.data) * 9 / 10);
    }
    cardmaker::BezelFileOptions renamed;
    renamed.typeCode = "TK480BEZEM";
    // The new code differs from the default in its tenth character only, which is at 32 + 9 = 41.
    EXPECT_EQ(Differences(cardmaker::MakeBezelFile({}), cardmaker::MakeBezelFile(renamed)), std::set<std::size_t>{41});
}

// Runs the built program through the shell and returns its exit code, or -1 when it did not end
// normally. CW_BIN_DIR must be set. Arguments are passed on as written, so callers quote any that
// contain blanks.
int RunCardmaker(const std::string& arguments)
{
    const std::string command = std::string("'") + std::getenv("CW_BIN_DIR") + "/cardmaker' " + arguments +
                                " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command line gives the same files as the options it names.
TEST(UpdateFileMaker, CommandLineOptions)
{
    DatasetFileOptions st;
    st.st = true;
    st.modelCode = "TK0999";
    st.extraSectionA = true;
    st.seed = 3;
    DatasetFileOptions gbp;
    gbp.interfaces = {"VLP", "CCT"};
    // The inhibit mark is the optional fourth part of a face on the command line: the first face
    // below leaves it out and gets false, the second gives 1 and gets true.
    gbp.dataset.faces = {{"5 GBP", 1, 1, false}, {"10 GBP", 2, 2, true}};
    gbp.dataset.channelValues = {5, 10};
    gbp.dataset.currency = "GBP";
    gbp.dataset.valueMultiplier = 100;
    gbp.dataset.format = 5;
    gbp.dataset.dsMark = false;
    gbp.dataset.faceStride = 30;
    gbp.dataset.tailSection = 10;
    gbp.dataset.description = "GBP test";
    gbp.datasetName = "GBP00001";
    gbp.firmwareLength = 1000;
    gbp.exactMultiple = true;
    gbp.extraSectionB = true;
    DatasetFileOptions empty;
    empty.interfaces = {};
    empty.dataset.faces = {};
    empty.truncateAt = 5000;
    cardmaker::BezelFileOptions bezel{true, "XX", "AB", 10, 100, 4};

    const cw::test::TempFolder dir;
    const std::string out = " --out '" + (dir / "file").string() + "'";
    const std::pair<std::string, Bytes> cases[] = {
        {"dataset --st --model TK0999 --extra-a --seed 3", cardmaker::MakeDatasetFile(st)},
        {"dataset --interfaces VLP,CCT --faces '5 GBP:1:1,10 GBP:2:2:1' --values 5,10 --currency GBP "
         "--multiplier 100 --format 5 --no-ds --stride 30 --tail 10 --description 'GBP test' "
         "--dataset-name GBP00001 --firmware 1000 --exact-multiple --extra-b",
         cardmaker::MakeDatasetFile(gbp)},
        {"dataset --interfaces '' --faces '' --truncate 5000", cardmaker::MakeDatasetFile(empty)},
        {"bezel --st --type XX --suffix AB --firmware 10 --length 100 --seed 4", cardmaker::MakeBezelFile(bezel)},
    };
    for (const auto& [arguments, expected] : cases) {
        // The previous output is removed first, so a run that writes nothing cannot pass on an
        // older file.
        std::filesystem::remove(dir / "file");
        ASSERT_EQ(RunCardmaker(arguments + out), 0) << arguments;
        EXPECT_EQ(cw::test::ReadFile(dir / "file"), expected) << arguments;
    }
    // Each of these must be refused with exit code 2: too few or too many parts in a face, a
    // stride below 19, texts one character too long, a value that does not fit a byte, a
    // seventeenth channel, a value after a plain switch, and a bezel option given to a dataset.
    // The eleven-letter type code is refused here, although MakeBezelFile itself cuts such a code.
    for (const char* bad : {"dataset --faces a:1", "dataset --faces a:1:2:3:4", "dataset --stride 18",
                            "dataset --interfaces VLPX", "dataset --values 256", "dataset --model TK04800",
                            "dataset --values 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", "bezel --type TK480BEZEL1",
                            "bezel --st 1", "dataset --length 5"})
        EXPECT_EQ(RunCardmaker(std::string(bad) + out), 2) << bad;
}

} // namespace
