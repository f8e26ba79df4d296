// The update card builders on maker-built dataset and bezel files and synthetic update-code files:
// block counts, the card header block's fields, the payout records, the SD update file and the failures.
#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"
#include "compose/payout_options_file.h"
#include "compose/update_card.h"
#include "cards/card_image.h"
#include "cards/crc_table.h"
#include "station/paths.h"
#include "support/scripted_prompts.h"
#include "update_codes.h"
#include "update_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace cw::test {
namespace {

// Reads four bytes with the lowest first, so 00 10 00 00 gives 4096. The top byte is cast before
// the shift because a value of 128 or more shifted by 24 would not fit a signed int. Reading past
// the end throws through at().
std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// Takes exactly n bytes, zeros included, so expected texts must match in length too. The range is
// not checked: at + n must lie within the buffer.
std::string textAt(const Bytes& b, std::size_t at, std::size_t n)
{
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Returns a copy, which stays valid when the source is rebuilt. As with textAt, the caller must
// keep the range inside the buffer.
Bytes slice(const Bytes& b, std::size_t at, std::size_t n)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Applies one change to default options and returns them, so a test can state its difference from
// the default file inside a single call.
cardmaker::DatasetFileOptions fileWith(const std::function<void(cardmaker::DatasetFileOptions&)>& change)
{
    cardmaker::DatasetFileOptions options;
    change(options);
    return options;
}

TEST(UpdateCode, PaddingToWholeBlocksOf4096)
{
    // Lengths round up to the next multiple of 4096 and exact multiples, including 0, stay as they
    // are: 8193 needs three blocks, or 12288 bytes.
    const struct {
        std::size_t length, padded;
    } cases[] = {{0, 0}, {1, 4096}, {4096, 4096}, {8192, 8192}, {8193, 12288}};
    for (const auto& c : cases) {
        // The non-zero fill makes the original bytes distinguishable from the zeros that padding
        // must add.
        Bytes b(c.length, 0xAB);
        PadUpdateCode(b);
        ASSERT_EQ(b.size(), c.padded) << c.length;
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(c.length), b.end(), [](std::uint8_t x) { return x == 0; }));
    }
}

TEST(UpdateCode, FirstFolderThatHoldsTheFileWinsAndAMissingOneNamesEveryFolder)
{
    TempFolder dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    // The two copies differ in length and content, so the result tells which folder was used.
    // Folder b is written first, which rules out creation order as the deciding factor.
    WriteFile(dir / "b" / "ucd_1298.e23", Bytes(10, 2));
    WriteFile(dir / "a" / "ucd_1298.e23", Bytes(20, 1));
    const FolderList folders = {dir / "a", dir / "b"};
    std::string error;
    const std::optional<Bytes> code = ReadUpdateCode("ucd_1298.e23", folders, error);
    ASSERT_TRUE(code);
    // The 20 bytes found in folder a come back as one whole block, so reading already includes the
    // padding.
    EXPECT_EQ(code->size(), 4096u);
    EXPECT_EQ((*code)[0], 1);
    EXPECT_FALSE(ReadUpdateCode("ucd_bz_1298.e23", folders, error));
    EXPECT_NE(error.find("ucd_bz_1298.e23"), std::string::npos);
    EXPECT_NE(error.find((dir / "a").string()), std::string::npos);
    EXPECT_NE(error.find((dir / "b").string()), std::string::npos);
}

TEST(UpdateCode, FileChoiceByCardAndDatasetFormat)
{
    // The first argument selects the ST variant, which needs one file whatever the format.
    // Otherwise format 6 takes a pair of files and format 5 a different first file.
    EXPECT_EQ(DatasetCardCodes(true, 7).first, "ucd_1298_ST.e23");
    EXPECT_EQ(DatasetCardCodes(true, 7).second, "");
    EXPECT_EQ(DatasetCardCodes(false, 5).first, "ucd_1298.e23");
    EXPECT_EQ(DatasetCardCodes(false, 6).first, "ucd_1298_gd.e23");
    EXPECT_EQ(DatasetCardCodes(false, 6).second, "ucd_1298_init.e23");
    // The arguments are smart, ST and dataset format. The smart choice comes first: with it,
    // format 6 no longer brings in a second file.
    EXPECT_EQ(SdFileCodes(true, true, 6).first, "ucd_sd_12988_smt_ST.e23");
    EXPECT_EQ(SdFileCodes(true, false, 6).first, "ucd_sd_1298_smt.e23");
    EXPECT_EQ(SdFileCodes(true, false, 6).second, "");
    EXPECT_EQ(SdFileCodes(false, true, 6).first, "ucd_sd_1298_ST.e23");
    EXPECT_EQ(SdFileCodes(false, false, 5).first, "ucd_sd_1298.e23");
    EXPECT_EQ(SdFileCodes(false, false, 6).second, "ucd_sd_1298_init.e23");
}

TEST(UpdateImages, BlockCountsOfTheThreeCards)
{
    const Bytes block(kWrittenHeaderSize, 0);
    // Dataset card: l = g + I + f + 4096 = 8192 gives a whole extra 4096 bytes: 96 blocks, not 64.
    const std::optional<Bytes> dataset = DatasetCardImage(block, Bytes(4096, 1), {}, {}, false);
    ASSERT_TRUE(dataset);
    // The image starts with its block count, low byte first, in units of 128 bytes. Here 8192 /
    // 4096 + 1 = 3 chunks of 32 blocks make 96.
    EXPECT_EQ((*dataset)[0] | (*dataset)[1] << 8, 96);
    EXPECT_EQ(dataset->size(), kImageHeaderSize + 96 * 128);
    // The code starts 4096 bytes after the image header, since that space is set aside for the
    // card header block.
    EXPECT_EQ((*dataset)[kImageHeaderSize + 4096], 1);
    EXPECT_EQ(dataset->back(), 0);
    // Bezel card: a bezel length that is no multiple of 128 rounds up, the last block padded with zeros.
    const Bytes bezelData(200, 0xBE);
    const std::optional<Bytes> bezel = BezelCardImage(block, Bytes(4096, 1), bezelData, true);
    ASSERT_TRUE(bezel);
    // Adding 127 before dividing rounds up: 8519 / 128 gives 66 blocks, or 8448 bytes, of which
    // the last 56 are padding.
    EXPECT_EQ((*bezel)[0] | (*bezel)[1] << 8, (8192 + 200 + 127) / 128);
    EXPECT_EQ(bezel->size(), kImageHeaderSize + 66 * 128);
    EXPECT_EQ(slice(*bezel, kImageHeaderSize + 8192, 200), bezelData);
    EXPECT_EQ((*bezel)[17], 0); // other slot
    // Option card: (g + 4096) / 128.
    const std::optional<Bytes> option = OptionCardImage(block, Bytes(8192, 1), false);
    ASSERT_TRUE(option);
    // The 8192 bytes of code plus 4096 for the header block make exactly 96 blocks. Unlike the
    // dataset card, no extra chunk is added when the length already fits.
    EXPECT_EQ((*option)[0] | (*option)[1] << 8, 96);
    EXPECT_EQ(option->size(), kImageHeaderSize + 12288);
    // This byte depends on the last argument of the builder: 2 for false here, 0 for true on the
    // bezel card above.
    EXPECT_EQ((*option)[17], 2);
    EXPECT_EQ(textAt(*option, 2, 3), "KRV");
    // Too large for a 16-bit block count.
    EXPECT_FALSE(DatasetCardImage(block, Bytes(9 << 20, 0), {}, {}, false));
}

// A loaded dataset and the pages around it, as page 5 leaves them after a load.
class UpdateBuild : public ::testing::Test {
public:
    // Gives every test a folder with the full set of update-code files and a loaded checksum
    // table. The table is read from the source tree, so the tests need that tree at run time.
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "codes");
        for (const std::string& name : cardmaker::UpdateCodeNames())
            WriteFile(dir / "codes" / name, cardmaker::MakeUpdateCode(name));
        crc = LoadCrcTable(sourceDir() / "cardwright" / "data" / "tables.crc").table;
        ASSERT_TRUE(crc);
    }

    // Writes a dataset file, reads it back through the real reader and spreads the result over the
    // fixture members that a build uses. It may be called again within a test; the file is then
    // replaced. A failed ASSERT leaves this helper but not the calling test.
    void load(cardmaker::DatasetFileOptions options = {})
    {
        WriteFile(dir / "file.bv1", cardmaker::MakeDatasetFile(options));
        std::optional<LoadedUpdate> loaded = ReadUpdateFile(dir / "file.bv1", UpdateFileKind::Dataset, prompts);
        ASSERT_TRUE(loaded);
        set = std::move(loaded->set);
        dataset = std::move(loaded->model);
        DrawDataset(dataset); // as the pages draw a load: nothing is written back until an edit

        // This has to follow the move into set, because the interface list is filled from the
        // codes of the newly loaded file.
        page.FillInterfaceList(set.interfaceCodes);
        stFile = set.stFile;
    }

    // Looks the interface up by its code, so tests do not depend on the order of the rows. A code
    // that is not in the list fails the test, but the caller carries on after the return.
    void select(const std::string& code)
    {
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            if (page.rows[i].code == code) {
                page.SelectInterface(static_cast<int>(i), PayoutContext{devices, dataset, dir.path()});
                return;
            }
        }
        FAIL() << "no interface " << code;
    }

    // Checks the option box with this caption on the current interface page. If no box matches,
    // nothing changes, and a misspelt caption shows up only in the header bytes a test compares.
    void tick(const std::string& caption)
    {
        for (Control& box : page.controls.op)
            if (box.text() == caption)
                box.checked = true;
    }

    // Gathers the fixture state for one build. The members are set by position, so this list must
    // keep the order of the struct. The card number callback captures the fixture, so the context
    // must not outlive it.
    UpdateBuildContext context(std::int16_t mode = DatasetUpdateCardMode)
    {
        return UpdateBuildContext{set,     dataset, page,        devices, bezel, cardInterface, crc,
                                  dir.path(), dir / "CardFile.crd", {dir / "codes"}, mode, smart, stFile, false,
                                  pin,     [this](std::uint8_t* b) {
                                      // Records the 16 bytes handed over before changing them in
                                      // place, so a test can check both what the build passed in
                                      // and that the changed bytes reached the card.
                                      pinBuffer.assign(b, b + 16);
                                      for (int i = 0; i < 16; ++i)
                                          b[i] = static_cast<std::uint8_t>(b[i] ^ 0x5A);
                                      return cardNumberResult;
                                  },
                                  sdFolder};
    }

    // Runs a build that is expected to succeed and returns the bytes of the file it wrote, read
    // back from disk. A failure is recorded with its reason, but does not stop the test at this
    // point.
    Bytes build(std::int16_t mode = DatasetUpdateCardMode)
    {
        UpdateBuildContext ctx = context(mode);
        const cw::UpdateBuild result = BuildUpdateImage(ctx, prompts);
        EXPECT_TRUE(result.result) << result.result.reason;
        return ReadFile(result.written);
    }

    // The card header block of a built dataset card.
    Bytes headerBlock() { return slice(build(), kImageHeaderSize, kWrittenHeaderSize); }

    // Makes the same bytes SetUp stored under this name and pads them as the reader does, giving
    // the payload expected on the card. Its size is a multiple of 4096.
    Bytes code(const std::string& name)
    {
        Bytes b = cardmaker::MakeUpdateCode(name);
        PadUpdateCode(b);
        return b;
    }

    // These are the mode numbers passed to the build. They can serve as default arguments further
    // up because the class counts as complete there.
    static constexpr std::int16_t DatasetUpdateCardMode = 0, SdMode = 1, BezelMode = 2;

    TempFolder dir;
    ScriptedPrompts prompts;
    std::optional<CrcTable> crc;
    UpdateSet set;
    DatasetModel dataset;
    InterfacePage page;
    PayoutDeviceTable devices = PayoutStartValues();
    BezelSettings bezel;
    // Holds the interface code of the last standard build and lives across builds of one test,
    // which is what the option to keep the interface relies on.
    std::string cardInterface;
    bool smart = false, stFile = false;
    PinCheck pin;
    // The value the card number callback returns: 1 accepts the number, 0 makes the build refuse.
    int cardNumberResult = 1;
    Bytes pinBuffer;
    // While this is empty, an SD build asks for a folder through the prompts, so tests that want a
    // file set it first.
    std::filesystem::path sdFolder;
};

TEST_F(UpdateBuild, DatasetCardCarriesTwoCodeFilesTheFileAndItsSectionOffsets)
{
    load(); // format 6: two update-code files
    const Bytes card = build();
    const Bytes h = slice(card, kImageHeaderSize, kWrittenHeaderSize);
    const Bytes first = code("ucd_1298_gd.e23"), second = code("ucd_1298_init.e23");
    // Both sizes are taken after padding, since the header offsets count the padded code.
    const std::uint32_t g = static_cast<std::uint32_t>(first.size()), I = static_cast<std::uint32_t>(second.size());
    const std::uint32_t f = set.imageLength, b = set.interfaceBlockLength, d = set.datasetLength;
    EXPECT_EQ(textAt(h, 0, 14), "17235 KRV CARD");
    EXPECT_EQ(h[15], 128);
    EXPECT_EQ(h[16], 19);
    EXPECT_EQ(le32(h, 17), g);
    // Sections are described by an offset and a length: 63 and 67 for the image, 72 and 76 for the
    // interface block, 54 and 58 for the dataset, 81 and 85 for the second code file. Every offset
    // includes the 4096 bytes of the header block. The first code file has its length alone, at
    // 17.
    EXPECT_EQ(le32(h, 54), g + I + f + b + 4096);
    EXPECT_EQ(le32(h, 58), d);
    EXPECT_EQ(le32(h, 63), g + I + 4096);
    EXPECT_EQ(le32(h, 67), f);
    EXPECT_EQ(h[71], 8);
    EXPECT_EQ(le32(h, 72), g + I + f + 4096);
    EXPECT_EQ(le32(h, 76), b);
    EXPECT_EQ(h[80], 8);
    EXPECT_EQ(le32(h, 81), g + 4096);
    EXPECT_EQ(le32(h, 85), I);
    EXPECT_EQ(textAt(h, 91, 3), "VLP");
    EXPECT_EQ(textAt(h, 146, 8), "EUR24001");
    // The name field holds 16 characters, so a longer image name is cut.
    EXPECT_EQ(textAt(h, 154, 16), set.imageName.substr(0, 16));
    EXPECT_EQ(h[206], 0);
    EXPECT_EQ(Bytes(h.begin() + 32, h.begin() + 48), Bytes(16, 0)); // no PIN: no card number

    // The code files are padded to 4096, so the remainder comes from the image alone. One more
    // chunk is added in every case, even when this sum is already a multiple of 4096.
    const std::size_t l = g + I + f + 4096;
    EXPECT_EQ(card[0] | card[1] << 8, static_cast<int>((l / 4096 + 1) * 32));
    EXPECT_EQ(card.size(), kImageHeaderSize + (l / 4096 + 1) * 4096);
    // The payload order is first code file, second code file, image, with no gaps between them.
    // The offsets in the header depend on this order.
    EXPECT_EQ(slice(card, kImageHeaderSize + 4096, g), first);
    EXPECT_EQ(slice(card, kImageHeaderSize + 4096 + g, I), second);
    EXPECT_EQ(slice(card, kImageHeaderSize + 4096 + g + I, f), ImageWithEditedDataset(set));
}

TEST_F(UpdateBuild, FormatBelowSixCarriesOneFileAndNoSecondFileFields)
{
    cardmaker::DatasetFileOptions options;
    options.dataset.format = 5;
    load(options);
    const Bytes h = headerBlock();
    EXPECT_EQ(le32(h, 17), code("ucd_1298.e23").size());
    // Without a second file both its offset and its length are zero, and the image moves up to
    // follow the first file directly.
    EXPECT_EQ(le32(h, 81), 0u);
    EXPECT_EQ(le32(h, 85), 0u);
    EXPECT_EQ(le32(h, 63), code("ucd_1298.e23").size() + 4096);
}

// Nothing edited, nothing changed: the card and the SD file carry the loaded dataset byte for byte (its
// checksums come out as the file has them), and the scratch copy holds what went out.
TEST_F(UpdateBuild, AnUneditedLoadReachesTheCardByteForByte)
{
    load();
    // This copy is taken before any build, because a build renews the dataset bytes held in the
    // set.
    const Bytes asLoaded = slice(set.imageBytes, set.datasetOffset, set.datasetLength);
    for (std::int16_t mode : {DatasetUpdateCardMode, SdMode}) {
        SCOPED_TRACE(mode);
        // The scratch copy of the previous mode is removed so that the one read below must come
        // from this build.
        std::filesystem::remove(dir / "dtmp.dst");
        sdFolder = dir.path();
        const Bytes out = build(mode);
        // The dataset is searched for rather than read at an offset, because the card image has an
        // extra header in front that the SD file lacks.
        EXPECT_NE(std::search(out.begin(), out.end(), asLoaded.begin(), asLoaded.end()), out.end());
        EXPECT_EQ(ReadFile(dir / "dtmp.dst"), asLoaded);
    }
    // The edit function returns a value when it refuses, so a false result means that the change
    // was accepted.
    ASSERT_FALSE(SetChannelPulses(dataset, 2, "7"));
    build();
    EXPECT_EQ(ReadFile(dir / "dtmp.dst"), set.datasetBytes) << "the scratch copy follows the build";
    EXPECT_NE(set.datasetBytes, asLoaded);
}

TEST_F(UpdateBuild, TheEditedDatasetWithFreshChecksumsReachesTheCard)
{
    load();
    const Bytes asLoaded = set.imageBytes;
    ASSERT_FALSE(SetChannelPulses(dataset, 2, "7"));
    const Bytes card = build();
    const Bytes image = ImageWithEditedDataset(set);
    EXPECT_NE(image, asLoaded);
    // The dataset in the card image is the edited one, at its offset in the file.
    const std::size_t imageAt = kImageHeaderSize + 4096 + code("ucd_1298_gd.e23").size() + code("ucd_1298_init.e23").size();
    // The dataset sits inside the image section, so its position is the start of that section plus
    // its offset within the loaded file.
    const Bytes inCard = slice(card, imageAt + set.datasetOffset, set.datasetLength);
    EXPECT_EQ(inCard, set.datasetBytes);
    DatasetModel reread;
    std::string error;
    // Parsing the card bytes again checks the edit through the normal reader, which also has to
    // accept the rewritten dataset.
    ASSERT_TRUE(ParseDataset(inCard, reread, error)) << error;
    for (const FaceRecord& face : reread.faces) {
        if (face.channel == 2) {
            EXPECT_EQ(face.pulses, 7);
        }
    }
    // Each checksum covers its bytes: the header section from byte 5, each face record from byte 2.
    auto crcOf = [this](const Bytes& bytes, std::size_t from, std::size_t to) {
        // Runs a fresh register over the bytes from the first index up to, but not including, the
        // second. It gives the expected checksum independently of the code that writes it.
        CrcRegister reg;
        for (std::size_t i = from; i < to; ++i)
            CrcStep(*crc, reg, bytes[i]);
        return reg;
    };
    // The header checksum is stored in bytes 3 and 4, low byte first, so the covered range must
    // start after them or it would include itself.
    const CrcRegister header = crcOf(dataset.headerSection, 5, dataset.headerSection.size());
    EXPECT_EQ(inCard[3], header.low());
    EXPECT_EQ(inCard[4], header.high());
    const std::size_t faceTableAt = dataset.headerSection.size() + dataset.nameSection.size();
    for (std::size_t k = 0; k < dataset.faces.size(); ++k) {
        // The face table has five leading bytes and then records of equal length: record 2 starts
        // at 5 plus twice the stride. Each record begins with its own two checksum bytes, which is
        // why coverage starts two bytes in.
        const std::size_t at = 5 + k * dataset.faceStride;
        const CrcRegister face = crcOf(dataset.faceTable, at + 2, at + dataset.faceStride);
        EXPECT_EQ(inCard[faceTableAt + at], face.low()) << k;
        EXPECT_EQ(inCard[faceTableAt + at + 1], face.high()) << k;
    }
}

TEST_F(UpdateBuild, InterfaceOptionsGoToTheirBytes)
{
    load(fileWith([](cardmaker::DatasetFileOptions& o) { o.interfaces = {"VLP", "PAR", "PL1", "SIO", "CCT", "CC2", "MDB"}; }));
    struct Case {
        std::string code;
        std::function<void(UpdateBuild&)> set;
        // Pairs of header offset and expected value. Offsets that belong to other interfaces are
        // listed too, to show that their options stay at zero.
        std::vector<std::pair<std::size_t, int>> bytes;
    };
    // The cases share one page and run in order: CC2 expects address 41 because the CCT case typed
    // it. Numbers go into single bytes, so a pulse of "60" becomes the byte 60, and the ccTalk key
    // is stored one digit per byte as a value, not as a character.
    const std::vector<Case> cases = {
        {"VLP",
         [](UpdateBuild& t) {
             t.page.controls.cmbVLPAddress.caption = "85";
             t.page.controls.chkQPAK.checked = true;
         },
         {{114, 85}, {207, 1}, {112, 40}, {102, 0}}},
        {"PAR",
         [](UpdateBuild& t) {
             t.tick("Binary");
             t.tick("No Escrow Timeout");
         },
         {{104, 1}, {105, 1}, {114, 0}, {207, 0}}},
        {"PL1",
         [](UpdateBuild& t) {
             t.page.controls.txtPulse[0].caption = "60";
             t.page.controls.txtPulse[1].caption = "20";
             t.page.controls.txtPulse[2].caption = "3";
             t.tick("Credit Hold");
         },
         {{95, 60}, {96, 20}, {97, 3}, {101, 1}}},
        {"SIO",
         [](UpdateBuild& t) {
             t.tick("Start Disabled");
             t.tick("No Escrow Timeout");
         },
         {{98, 0}, {99, 1}, {105, 1}}},
        {"CCT",
         [](UpdateBuild& t) {
             t.tick("ccTalk 8 bit checksum");
             t.tick("Reset ccTalk Key");
             t.page.controls.txtCCTKey.caption = "907142";
             t.page.controls.txtCCTAddress.caption = "41";
             t.page.controls.cmbCCTSecurity.caption = "DES";
         },
         {{102, 0}, {103, 1}, {105, 0}, {106, 9}, {107, 0}, {111, 2}, {112, 41}, {113, 1}, {205, 1}, {116, 0}}},
        {"CC2",
         [](UpdateBuild& t) {
             t.tick("ccTalk no encryption");
             t.page.controls.cmbPayoutSecurity.caption = "CMF 1-1";
         },
         {{102, 1}, {116, 2}, {205, 0}, {112, 41}}}, // the address box keeps its text across interfaces
        {"MDB", [](UpdateBuild&) {}, {{112, 40}, {105, 0}, {114, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        select(c.code);
        for (int k : {1, 3, 8})
            page.controls.chkInhibit[static_cast<std::size_t>(k - 1)].checked = true;
        c.set(*this);
        const Bytes h = headerBlock();
        EXPECT_EQ(textAt(h, 91, 3), c.code);
        // Channel k sets bit k - 1, so channels 1, 3 and 8 give 1 + 4 + 128 = 133.
        EXPECT_EQ(h[94], 0b10000101);
        for (const auto& [at, value] : c.bytes)
            EXPECT_EQ(h[at], value) << "byte " << at;
    }
}

TEST_F(UpdateBuild, ValuesTheCardCannotCarryFailTheBuildAndKeepTheOldImage)
{
    load(fileWith([](cardmaker::DatasetFileOptions& o) { o.interfaces = {"PL1", "CCT"}; }));
    // A recognisable old image is put in place first, so the comparison after each failed build
    // proves that the file was not touched.
    WriteFile(dir / "CardFile.crd", Bytes(10, 0x33));
    struct Case {
        std::string code;
        std::function<void(UpdateBuild&)> set;
        std::string reason;
    };
    // The cases cover numbers that do not fit one byte, such as 300 and 256, text that is not a
    // number, and a key with a wrong character or length. The address case sets a valid key first
    // so that the key is not what stops the build.
    const std::vector<Case> cases = {
        {"PL1", [](UpdateBuild& t) { t.page.controls.txtPulse[1].caption = "300"; }, "300"},
        {"PL1", [](UpdateBuild& t) { t.page.controls.txtPulse[2].caption = "x"; }, "\"x\""},
        {"CCT", [](UpdateBuild& t) { t.page.controls.txtCCTKey.caption = "12a456"; }, "12a456"},
        {"CCT", [](UpdateBuild& t) { t.page.controls.txtCCTKey.caption = "12345"; }, "six decimal digits"},
        {"CCT",
         [](UpdateBuild& t) {
             t.page.controls.txtCCTKey.caption = "123456";
             t.page.controls.txtCCTAddress.caption = "256";
         },
         "256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        select(c.code);
        c.set(*this);
        // The prompts collect calls across cases; clearing them makes the count below refer to
        // this build alone.
        prompts.calls.clear();
        UpdateBuildContext ctx = context();
        const cw::UpdateBuild result = BuildUpdateImage(ctx, prompts);
        EXPECT_FALSE(result.result);
        ASSERT_EQ(prompts.messages().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the text and the path.
        EXPECT_EQ(prompts.messages()[0].rfind("Cannot save configuration file " + (dir / "CardFile.crd").string(), 0), 0u);
        EXPECT_NE(prompts.messages()[0].find(c.reason), std::string::npos) << prompts.messages()[0];
        EXPECT_EQ(ReadFile(dir / "CardFile.crd"), Bytes(10, 0x33));
    }
}

TEST_F(UpdateBuild, NoChangeKeepsThePreviousBuildsInterface)
{
    load(fileWith([](cardmaker::DatasetFileOptions& o) { o.interfaces = {"VLP", "CCT"}; }));
    // Keeping the interface when no build has recorded one falls back to VLP. Byte 206 still
    // reports that the keep option was chosen.
    page.SetKeepInterface(true);
    Bytes h = headerBlock();
    EXPECT_EQ(textAt(h, 91, 3), "VLP"); // nothing built before
    EXPECT_EQ(h[206], 1);
    page.SetKeepInterface(false);
    select("CCT");
    // This build does more than check a value: it records CCT as the last interface, which the
    // next build then keeps.
    EXPECT_EQ(textAt(headerBlock(), 91, 3), "CCT");
    page.SetKeepInterface(true);
    h = headerBlock();
    EXPECT_EQ(textAt(h, 91, 3), "CCT");
    EXPECT_EQ(h[206], 1);
}

TEST_F(UpdateBuild, CC1WritesOnePayoutRecordPerChannelWithAValueAndSavesTheOptions)
{
    cardmaker::DatasetFileOptions options;
    options.interfaces = {"VLP", "CC1"};
    // Channel 3 has the value 0 and no face, so it must get no payout record although its table
    // entry is filled by the start values.
    options.dataset.channelValues = {5, 10, 0, 50};
    options.dataset.faces = {{"5 front", 1, 1}, {"10 front", 2, 2}, {"50 front", 4, 10}};
    load(options);
    select("CC1");
    devices[0] = {45, true, "123456", "16 bit", "DES", "00112233445566FF"};
    devices[1] = {3, true, "654321", "16 bit", "CMF 1-2", "0123456789ABCDEF"};
    devices[2] = {4, false, "111", "8 bit", "DES", "ab"};
    devices[4] = {5, true, "999999", "8 bit", "CMF 2-1", ""};
    const Bytes h = headerBlock();
    // The validator settings come from table entry 0 and not from the page. The flag is inverted:
    // 0 means encrypted, and 1 means no encryption.
    EXPECT_EQ(h[102], 0); // the validator is encrypted
    EXPECT_EQ(h[103], 0); // 16 bit
    EXPECT_EQ(slice(h, 106, 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(h[112], 45);
    EXPECT_EQ(h[113], 1);
    EXPECT_EQ(h[205], 0);
    // A 16-byte record holds the address, a flag byte, the six key digits in reverse order and the
    // eight DES key bytes. The flag value 4 appears in both encrypted records of this test and is
    // missing from the unencrypted one.
    EXPECT_EQ(slice(h, 512, 16), (Bytes{3, 64 + 4 + 16, 6, 5, 4, 3, 2, 1, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
    // Short values are filled with zeros at the end: three key digits leave three zero bytes, and
    // two hexadecimal digits make one DES byte followed by seven zeros.
    EXPECT_EQ(slice(h, 528, 16), (Bytes{4, 8, 1, 1, 1, 0, 0, 0, 0xAB, 0, 0, 0, 0, 0, 0, 0}));
    // Channel 4 takes the third record. Records are packed without gaps for skipped channels, and
    // the zeros after the last one mark the end.
    EXPECT_EQ(slice(h, 544, 16), (Bytes{5, 4 + 128, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(slice(h, 560, 16), Bytes(16, 0));
    EXPECT_EQ(h[639], 216);
    PayoutDeviceTable saved{};
    std::string error;
    // Building the card has also saved the table, under the file name derived from the dataset
    // description.
    ASSERT_TRUE(LoadSavedOptions(saved, SavedOptionsPath(dir.path(), dataset.description), error)) << error;
    EXPECT_EQ(saved[1], devices[1]);
    EXPECT_EQ(saved[4], devices[4]);
}

// After a channel move the payout list is drawn again, the moved note keeps its hopper, and the card carries
// exactly the rows the list shows.
TEST_F(UpdateBuild, PayoutListAndCardFollowAMovedChannel)
{
    cardmaker::DatasetFileOptions options;
    options.interfaces = {"VLP", "CC1"};
    load(options); // EUR 5 .. EUR 200 on channels 1..6
    select("CC1");
    // An unusual address makes this device easy to follow to its new channel.
    devices[2].address = 77; // the EUR 10 hopper
    const PayoutContext payout{devices, dataset, dir.path()};
    // The device is moved before the channel because the move consults the dataset: once the faces
    // are on channel 7, that channel would count as occupied and keep its own device.
    MovePayoutDevice(devices, dataset, 2, 7);
    MoveChannel(dataset, 2, 7);
    page.DatasetEdited(payout);

    std::vector<std::pair<int, std::string>> rows;
    for (const PayoutRow& row : page.payoutLists.payouts)
        rows.emplace_back(row.entry, row.cells[0] + " " + row.cells[1]);
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{
                        {1, "EUR 5 3"}, {3, "EUR 20 5"}, {4, "EUR 50 6"}, {5, "EUR 100 7"}, {6, "EUR 200 8"},
                        {7, "EUR 10 77"}}));
    const Bytes h = headerBlock();
    Bytes addresses;
    // Steps through the 16-byte records and stops at the first zero address, the end of the list.
    // There is room for eight records between 512 and 639.
    for (std::size_t at = 512; at < 639 && h[at] != 0; at += 16)
        addresses.push_back(h[at]);
    EXPECT_EQ(addresses, (Bytes{3, 5, 6, 7, 8, 77})) << "one record per row, in channel order";
    // The channel that was left keeps no address, so the device exists once in the table.
    EXPECT_EQ(devices[2].address, 0);

    // Onto a channel that has faces, the target keeps its own device.
    EXPECT_EQ(MoveChannelQuestion(dataset, 7, 1), "Channel 1 already pays EUR 5. Move the EUR 10 faces onto it?");
    // Channel 2 was emptied by the move above, so no confirmation is needed and no question is
    // returned.
    EXPECT_EQ(MoveChannelQuestion(dataset, 7, 2), std::nullopt) << "an empty channel merges nothing";
    MovePayoutDevice(devices, dataset, 7, 1);
    EXPECT_EQ(devices[1].address, 3);
}

TEST_F(UpdateBuild, PinOfFiveCharactersBecomesTheCardNumberAndARefusedNumberWritesNothing)
{
    load();
    pin = {true, "80417"};
    const Bytes h = headerBlock();
    // The PIN is passed as characters in a 16-byte buffer and the rest is zero. The callback then
    // works on the whole buffer, padding included.
    EXPECT_EQ(pinBuffer, (Bytes{'8', '0', '4', '1', '7', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Bytes expected = pinBuffer;
    for (std::uint8_t& b : expected)
        b ^= 0x5A;
    EXPECT_EQ(slice(h, 32, 16), expected);

    // The first build wrote this file, so it has to go before the refused build can be shown to
    // write none.
    std::filesystem::remove(dir / "CardFile.crd");
    cardNumberResult = 0;
    prompts.calls.clear();
    UpdateBuildContext ctx = context();
    const cw::UpdateBuild refused = BuildUpdateImage(ctx, prompts);
    EXPECT_FALSE(refused.result);
    EXPECT_TRUE(refused.cardNumberRefused);
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{"Error creating card number"});
    EXPECT_FALSE(std::filesystem::exists(dir / "CardFile.crd"));
}

TEST_F(UpdateBuild, ExtraSectionsAreAnnouncedAfterTheDataset)
{
    load(fileWith([](cardmaker::DatasetFileOptions& o) { o.extraSectionA = o.extraSectionB = true; }));
    const Bytes h = headerBlock();
    // The dataset offset plus its length is the end of the dataset, where the first extra section
    // begins.
    const std::uint32_t base = le32(h, 54) + set.datasetLength; // g + I + f + b + d + 4096
    EXPECT_EQ(h[179], 1);
    EXPECT_EQ(le32(h, 180), base);
    EXPECT_EQ(le32(h, 184), 24576u);
    EXPECT_EQ(h[188], 1);
    // The second section follows the first directly, so its offset is the base plus the first
    // length of 24576. Each section has a presence byte, an offset and a length.
    EXPECT_EQ(le32(h, 189), base + 24576);
    EXPECT_EQ(le32(h, 193), 131072u);
}

TEST_F(UpdateBuild, BezelCardCarriesOnlyTheOperationalColour)
{
    // The lambda is called on the spot to change one option within the expression. The length of
    // 1000 is deliberately no multiple of 128.
    WriteFile(dir / "b.rbz", cardmaker::MakeBezelFile([] {
        cardmaker::BezelFileOptions o;
        o.dataLength = 1000;
        return o;
    }()));
    std::optional<LoadedUpdate> loaded = ReadUpdateFile(dir / "b.rbz", UpdateFileKind::Bezel, prompts);
    ASSERT_TRUE(loaded);
    set = loaded->set;
    // The no-change choice has to be switched off for the colour to be carried. The disabled
    // colour, the stacker flag and the PIN are set as well, to show that the bezel card leaves
    // them out.
    bezel.OperationalNoChangeClicked(false);
    bezel.operationalMode = OperationalMode::Flash;
    bezel.operationalColour = {1, 2, 3};
    bezel.DisabledNoChangeClicked(false);
    bezel.disabledColour = {9, 9, 9};
    bezel.stackerFull = true;
    pin = {true, "12345"};
    const Bytes card = build(BezelMode);
    const Bytes h = slice(card, kImageHeaderSize, kWrittenHeaderSize);
    const std::uint32_t g = static_cast<std::uint32_t>(code("ucd_bz_1298.e23").size());
    EXPECT_EQ(h[16], 19);
    EXPECT_EQ(le32(h, 17), g);
    EXPECT_EQ(le32(h, 63), g + 4096);
    EXPECT_EQ(le32(h, 67), 1000u);
    EXPECT_NE(slice(h, 175, 4), Bytes(4, 0));
    EXPECT_EQ(slice(h, 32, 16), Bytes(16, 0)); // no card number
    EXPECT_EQ(h[174], 0);                      // no retries
    EXPECT_EQ(slice(h, 200, 4), Bytes(4, 0));  // no disabled colour
    EXPECT_EQ(h[210], 0);                      // no flags
    EXPECT_EQ(le32(h, 54), 0u);
    // The total is rounded up to whole 128-byte blocks. The code and header parts are multiples
    // already, so the 1000 bezel bytes take 8 blocks, or 1024 bytes.
    EXPECT_EQ(card.size(), kImageHeaderSize + (g + 1000 + 4096 + 127) / 128 * 128);
    EXPECT_EQ(slice(card, kImageHeaderSize + 4096 + g, 1000), set.imageBytes);
}

TEST_F(UpdateBuild, OptionCardFollowsTheMachine)
{
    bezel.DisabledNoChangeClicked(false);
    bezel.disabledColour = {7, 8, 9};
    pin = {true, "1"};
    for (const bool st : {false, true}) {
        std::string validatorType;
        UpdateBuildContext ctx = context();
        // The machine kind is an argument of this builder, separate from the ST flag in the
        // context, which stays false in both rounds. The validator type comes back through the
        // third parameter.
        const cw::UpdateBuild result = BuildOptionImage(ctx, st, validatorType, prompts);
        ASSERT_TRUE(result.result);
        EXPECT_EQ(validatorType, st ? "TK480ST" : "TK480");
        const Bytes card = ReadFile(result.written);
        const Bytes h = slice(card, kImageHeaderSize, kWrittenHeaderSize);
        const Bytes payload = code(st ? "ucd_1298_ST.e23" : "ucd_1298.e23");
        EXPECT_EQ(textAt(h, 0, 14), st ? "37235 KRV CARD" : "17235 KRV CARD");
        EXPECT_EQ(h[16], 20);
        EXPECT_EQ(le32(h, 17), payload.size());
        // In contrast to the bezel card, the option card carries a card number, the disabled
        // colour and the retry byte. A PIN of one character is enough here.
        EXPECT_NE(slice(h, 32, 16), Bytes(16, 0));
        EXPECT_NE(slice(h, 200, 4), Bytes(4, 0));
        EXPECT_EQ(h[174], 1);
        EXPECT_EQ(card.size(), kImageHeaderSize + 4096 + payload.size());
        EXPECT_EQ(slice(card, kImageHeaderSize + 4096, payload.size()), payload);
    }
}

TEST_F(UpdateBuild, MissingUpdateCodeFileIsToldWithItsFoldersAndNothingIsWritten)
{
    load();
    // Only the second of the two required files is removed, so finding the first one must not be
    // enough to start writing.
    std::filesystem::remove(dir / "codes" / "ucd_1298_init.e23");
    WriteFile(dir / "CardFile.crd", Bytes(5, 1));
    UpdateBuildContext ctx = context();
    const cw::UpdateBuild result = BuildUpdateImage(ctx, prompts);
    EXPECT_FALSE(result.result);
    EXPECT_TRUE(result.missingUpdateCode);
    ASSERT_EQ(prompts.messages().size(), 1u);
    const std::string text = prompts.messages()[0];
    EXPECT_EQ(text.rfind("Cannot save configuration file ", 0), 0u);
    EXPECT_NE(text.find("ucd_1298_init.e23 was not found in: " + (dir / "codes").string()), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "CardFile.crd"), Bytes(5, 1));
}

TEST_F(UpdateBuild, SmartSdUpdateCarriesTheSmartCodeOnlyEvenAfterADatasetWasLoaded)
{
    load();
    smart = true;
    stFile = true;
    sdFolder = dir / "sd";
    std::filesystem::create_directories(sdFolder);
    const Bytes file = build(SdMode);
    const Bytes smartCode = code("ucd_sd_12988_smt_ST.e23");
    // An SD file starts with the 4096-byte header block itself, without the image header a card
    // has, and the loaded dataset adds nothing to the smart file.
    ASSERT_EQ(file.size(), 4096 + smartCode.size());
    EXPECT_TRUE(std::filesystem::exists(sdFolder / "updateST.tk2"));
    EXPECT_EQ(slice(file, 4096, smartCode.size()), smartCode);
    EXPECT_EQ(textAt(file, 0, 14), "37235 KRV CARD");
    EXPECT_EQ(file[114], 0);
    EXPECT_EQ(le32(file, 81), 0u);
    EXPECT_EQ(le32(file, 67), 0u); // no image
}

// The smart path shows neither the interface nor the bezel page: what a standard update left on them (inhibit
// mask, QPAK, operational flash, the stacker flag, a CC1 interface) does not reach the smart file.
TEST_F(UpdateBuild, SmartSdUpdateCarriesNoChoiceFromPagesItDoesNotShow)
{
    sdFolder = dir / "sd";
    std::filesystem::create_directories(sdFolder);
    smart = true;
    // This baseline has to be built before anything is loaded or chosen, since the later smart
    // file is compared with it.
    const Bytes untouched = build(SdMode); // nothing chosen on any page yet

    cardmaker::DatasetFileOptions options;
    options.interfaces = {"VLP", "CC1"};
    load(options);
    page.controls.chkQPAK.checked = true;
    page.controls.chkInhibit[0].checked = true;
    bezel.OperationalNoChangeClicked(false);
    bezel.operationalMode = OperationalMode::Flash;
    bezel.DisabledNoChangeClicked(false);
    bezel.stackerFull = true;
    bezel.noteInBezel = true;
    smart = false;
    const Bytes standard = build(SdMode);
    // This guards the test itself: if the choices did not reach a standard file, finding them
    // missing from the smart file would prove nothing.
    ASSERT_EQ(standard[update::kQpak], 1) << "the standard file carries the choices";
    select("CC1");
    // The result is not needed. The build is run so that CC1 becomes the recorded interface, which
    // the smart build must neither use nor overwrite.
    build(SdMode);
    ASSERT_EQ(cardInterface, "CC1");

    smart = true;
    const Bytes after = build(SdMode);
    ASSERT_EQ(after.size(), untouched.size());
    EXPECT_EQ(slice(after, 91, 126), slice(untouched, 91, 126)); // interface, inhibits, options, VLP, payout security
    EXPECT_EQ(slice(after, 174, 40), slice(untouched, 174, 40)); // bezel colours and flags, DES, keep, QPAK
    // This range covers eight payout records of 16 bytes each, the most a card header holds.
    EXPECT_EQ(slice(after, 512, 128), slice(untouched, 512, 128)); // no payout records
    EXPECT_EQ(textAt(after, 91, 3), "VLP");
    EXPECT_EQ(cardInterface, "CC1") << "the standard path keeps its interface for the next build";
}

TEST_F(UpdateBuild, StandardSdUpdateFromATk480stFileAndAShorterFileOverALongerOne)
{
    sdFolder = dir / "sd";
    std::filesystem::create_directories(sdFolder);
    load(fileWith([](cardmaker::DatasetFileOptions& o) { o.st = true; }));
    const Bytes st = build(SdMode);
    EXPECT_TRUE(std::filesystem::exists(sdFolder / "updateST.tk2"));
    const Bytes stCode = code("ucd_sd_1298_ST.e23");
    EXPECT_EQ(slice(st, 4096, stCode.size()), stCode);
    // The SD file has exactly the length of its parts, with neither the extra chunk of the dataset
    // card nor any rounding.
    EXPECT_EQ(st.size(), 4096 + stCode.size() + set.imageLength);

    // Both following builds write to the same file name, so the longer file is still there when
    // the shorter one is saved over it.
    load(fileWith([](cardmaker::DatasetFileOptions& o) { o.firmwareLength = 65536; })); // longer
    const Bytes longer = build(SdMode);
    load(); // shorter, same name
    const Bytes shorter = build(SdMode);
    ASSERT_LT(shorter.size(), longer.size());
    EXPECT_EQ(ReadFile(sdFolder / "update.tk2"), shorter);
    const Bytes first = code("ucd_sd_1298_gd.e23"), second = code("ucd_sd_1298_init.e23");
    // The exact length shows that nothing of the longer file remains behind the new content.
    EXPECT_EQ(shorter.size(), 4096 + first.size() + second.size() + set.imageLength);
    EXPECT_EQ(slice(shorter, 4096 + first.size() + second.size(), set.imageLength), ImageWithEditedDataset(set));
}

TEST_F(UpdateBuild, CancelledFolderChoiceWritesNothingAndSaysNothing)
{
    load();
    UpdateBuildContext ctx = context(SdMode);
    const cw::UpdateBuild result = BuildUpdateImage(ctx, prompts); // no folder scripted: cancelled
    // Cancelling is reported by its own flag. The result is false as for a failure, but no message
    // is shown, so a caller must check the flag to tell the two apart.
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.result);
    EXPECT_TRUE(prompts.messages().empty());
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, "folder");
    EXPECT_EQ(prompts.calls[0].title, "Save update file");
}

} // namespace
} // namespace cw::test
