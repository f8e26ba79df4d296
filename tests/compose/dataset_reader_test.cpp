// Loading dataset and bezel files made by the card maker: what each step takes from the file, and that
// a refused file says why and gives nothing.
#include "support/scripted_prompts.h"
#include "compose/dataset_reader.h"
#include "update_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using cardmaker::DatasetFileOptions;

// Each test writes its bytes to a real file in a temporary folder and reads it back through
// ReadUpdateFile. The scripted prompts record what the reader would have told the user, so a test
// can check the result and the messages together.
class UpdateFileLoad : public ::testing::Test {
protected:
    // The result is empty when the file is refused. The name matters as well as the bytes, because
    // the refusal messages quote it and RefusedFilesSayWhy builds its expected texts on the
    // default name.
    std::optional<LoadedUpdate> Load(const cardmaker::Bytes& bytes, UpdateFileKind kind = UpdateFileKind::Dataset,
                                      const char* name = "file.bv1")
    {
        test::WriteFile(dir / name, bytes);
        return ReadUpdateFile(dir / name, kind, prompts);
    }
    std::optional<LoadedUpdate> Load(const DatasetFileOptions& options) { return Load(cardmaker::MakeDatasetFile(options)); }

    test::TempFolder dir;
    ScriptedPrompts prompts;
};

TEST_F(UpdateFileLoad, DatasetFileGivesItsImageDatasetAndInterfaces)
{
    DatasetFileOptions options;
    // The gap moves the dataset further into the file, so the test takes the expected position
    // from DatasetOffset and not from a constant.
    options.datasetGap = 300;
    const cardmaker::Bytes file = cardmaker::MakeDatasetFile(options);
    const std::optional<LoadedUpdate> loaded = Load(file);
    ASSERT_TRUE(loaded);
    const UpdateSet& set = loaded->set;
    EXPECT_EQ(set.validatorType, "TK480");
    EXPECT_EQ(set.imageName, "TK0480V2.41.07A "); // 16 characters as they stand
    EXPECT_EQ(set.datasetName, "EUR24001");
    EXPECT_FALSE(set.stFile);
    // The image is filled up to the next multiple of 128 and gains at least one byte: 1000 bytes
    // give (7 + 1) * 128 = 1024, and 1024 bytes give 1152.
    EXPECT_EQ(set.imageLength, (file.size() / 128 + 1) * 128);
    // The comparison stops at the end of the file. What follows in the image is padding, and the
    // next check looks at its last byte.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), set.imageBytes.begin()));
    EXPECT_EQ(set.imageBytes.back(), 0);
    const std::size_t at = cardmaker::DatasetOffset(options);
    // The dataset runs from its offset to the last byte of the file and takes none of the image's
    // padding with it.
    EXPECT_EQ(set.datasetBytes, cardmaker::Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end()));
    EXPECT_EQ(set.datasetLength, file.size() - at);
    EXPECT_EQ(set.interfaceCodes, (std::vector<std::string>{"VLP", "PAR", "PL1", "CCT", "MDB", "ID3"}));
    // The interface block lies at a fixed distance behind the firmware, so its position moves with
    // firmwareLength. It is 45056 bytes long.
    const std::size_t block = 128 + options.firmwareLength + 114688;
    EXPECT_EQ(set.interfaceBlock, cardmaker::Bytes(file.begin() + static_cast<std::ptrdiff_t>(block),
                                                   file.begin() + static_cast<std::ptrdiff_t>(block + 45056)));
    EXPECT_TRUE(prompts.calls.empty());
}

// Header flags and padding: the ST variant, the two extra sections and a file of whole blocks, which
// still gains a block of zeros.
TEST_F(UpdateFileLoad, HeaderFlagsAndPadding)
{
    struct Case {
        const char* name;
        bool st, extraA, extraB, exactMultiple;
    };
    for (const Case& c : {Case{"plain", false, false, false, false}, Case{"st", true, false, false, false},
                          Case{"extra a", false, true, false, true}, Case{"extra b", false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        DatasetFileOptions options;
        options.st = c.st;
        options.extraSectionA = c.extraA;
        options.extraSectionB = c.extraB;
        options.exactMultiple = c.exactMultiple;
        const cardmaker::Bytes file = cardmaker::MakeDatasetFile(options);
        const std::optional<LoadedUpdate> loaded = Load(file);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->set.stFile, c.st);
        // A section that the header does not announce has length 0, so one number says both
        // whether it is there and how long it is.
        EXPECT_EQ(loaded->set.extraSectionA, c.extraA ? 24576u : 0u);
        EXPECT_EQ(loaded->set.extraSectionB, c.extraB ? 131072u : 0u);
        if (c.exactMultiple) {
            // This guards the test itself: unless the made file is a whole number of blocks, the
            // next check would not reach the edge case, where 256 bytes must become 384 and not
            // stay 256.
            ASSERT_EQ(file.size() % 128, 0u);
            EXPECT_EQ(loaded->set.imageLength, file.size() + 128);
        }
    }
}

TEST_F(UpdateFileLoad, DatasetFieldsReadAsTheyStand)
{
    DatasetFileOptions options;
    cardmaker::DatasetOptions& d = options.dataset;
    d.format = 5;
    // The three bytes differ, so a wrong byte order would show. The number is 65536 + 2 * 256 + 3
    // = 66051.
    d.valueMultiplier = 0x010203;
    d.channelValues = {1, 2};
    d.mdbCountry = 0x0001;
    d.ccTalkCountries = {{"EU", 100, 2}, {"GB", 513, 1}};
    d.faces = {{"one", 1, 40000, false}, {"two", 2, 3, true}};
    d.description = "Test set";
    const std::optional<LoadedUpdate> loaded = Load(options);
    ASSERT_TRUE(loaded);
    const DatasetModel& m = loaded->model;
    EXPECT_EQ(m.formatNumber, 5);
    EXPECT_EQ(m.description, "Test set");
    EXPECT_EQ(m.valueMultiplier, 0x010203u);
    EXPECT_EQ(m.currencyCode, "EUR");
    EXPECT_EQ(m.channelCount, 2);
    ASSERT_EQ(m.faceCount, 2);
    EXPECT_EQ(m.faces[0].name, "one");
    EXPECT_EQ(m.faces[0].pulses, 40000);
    // A face's value is the value of its channel times the multiplier: channel 1 holds 1 and gives
    // 66051, while channel 2 holds 2 and gives 132102 for the second face.
    EXPECT_EQ(m.faces[0].valueText, std::to_string(0x010203));
    EXPECT_EQ(m.faces[1].inhibit, 1);
    EXPECT_EQ(m.faces[1].valueText, std::to_string(2 * 0x010203));
    EXPECT_EQ(m.faceStride, 24);
    EXPECT_EQ(m.cctCountryCount, 2);
    // The ccTalk country entries count from 1, so index 2 is the second country given above.
    EXPECT_EQ(m.cctCountry[2], "GB");
    EXPECT_EQ(m.cctMultiplier[2], 513);
    EXPECT_EQ(m.cctDecimals[2], 1);
    // The country code is kept as four digits with its leading zeros, not as the number 1.
    EXPECT_EQ(m.mdbCountryCode, "0001");
    EXPECT_EQ(m.mdbScaling, 5);
    EXPECT_EQ(m.mdbDecimals, "2");
    EXPECT_EQ(m.auxText, "STD1");
    // Together the four sections must cover the dataset exactly, with no byte left out between
    // them and none counted twice.
    EXPECT_EQ(m.id003Byte[7], 0x67);
    EXPECT_EQ(m.headerSection.size() + m.nameSection.size() + m.faceTable.size() + m.tailSection.size(),
              loaded->set.datasetLength);
}

TEST_F(UpdateFileLoad, Id003RowsReduceByTensHalvesToEven)
{
    // The last two bytes are a number and the count of tens taken out of it. 100 stays 64 00, but
    // 101 is divided to 10 and gives 0A 01. 20000 goes through 2000 and 200 to 20, so it gives 14
    // 03. 125 becomes 12.5 and goes down to the even 12, which rounding halves up would make 13.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {125, "52 0C 01"}, {20000, "52 14 03"}, {20, "52 14 00"}, {100, "52 64 00"}, {101, "52 0A 01"}, {0, "52 00 00"},
        {135, "52 0E 01"}, // 13.5 rounds up to the even 14
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Id003RowText(0x52, value), text) << value;
}

// A face on channel 0 or 17 is a broken record only where it would have a value.
TEST_F(UpdateFileLoad, FaceOutsideTheChannelsFailsOnlyWithAValue)
{
    for (int channel : {0, 17}) {
        for (std::uint32_t multiplier : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(channel) + " x" + std::to_string(multiplier));
            // The prompts live as long as the test, so the calls of the previous round must go
            // before this round's are counted.
            prompts.calls.clear();
            DatasetFileOptions options;
            options.dataset.valueMultiplier = multiplier;
            options.dataset.faces = {{"stray", channel, 1, false}};
            const std::optional<LoadedUpdate> loaded = Load(options);
            // With multiplier 0 the value is 0 whatever the channel, so the file loads and the
            // face keeps its stray channel number. With multiplier 1 the channel's value is needed
            // and the whole file is refused.
            EXPECT_EQ(loaded.has_value(), multiplier == 0);
            EXPECT_EQ(prompts.calls.size(), multiplier == 0 ? 0u : 1u);
            if (loaded)
                EXPECT_EQ(loaded->model.faces[0].channel, channel);
        }
    }
}

TEST_F(UpdateFileLoad, DatasetWithoutFacesLoads)
{
    DatasetFileOptions options;
    options.dataset.faces.clear();
    const std::optional<LoadedUpdate> loaded = Load(options);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->model.faceCount, 0);
}

// Every refusal names its reason once and loads nothing.
TEST_F(UpdateFileLoad, RefusedFilesSayWhy)
{
    struct Case {
        const char* name;
        cardmaker::Bytes bytes;
        UpdateFileKind kind;
        std::string message;
    };
    DatasetFileOptions wrongModel;
    wrongModel.modelCode = "TK0470";
    DatasetFileOptions noMark;
    noMark.dataset.dsMark = false;
    DatasetFileOptions cut;
    cut.truncateAt = 40000;
    cardmaker::BezelFileOptions foreignBezel;
    foreignBezel.typeCode = "TK470BEZEL";
    cardmaker::BezelFileOptions shortBezel;
    // A complete bezel file, from which the last case drops the final byte. One byte too few is
    // already enough for a refusal.
    const cardmaker::Bytes bezel = cardmaker::MakeBezelFile(shortBezel);
    const Case cases[] = {
        {"wrong model", cardmaker::MakeDatasetFile(wrongModel), UpdateFileKind::Dataset,
         "File selected is not compatible with this function\n" + (dir / "file.bv1").string()},
        {"no DS", cardmaker::MakeDatasetFile(noMark), UpdateFileKind::Dataset,
         "Configuration data not valid\n" + (dir / "file.bv1").string()},
        {"cut short", cardmaker::MakeDatasetFile(cut), UpdateFileKind::Dataset,
         "file.bv1 is shorter than its header says (40000 bytes); it cannot be loaded."},
        {"header only", cardmaker::Bytes(100, 0), UpdateFileKind::Dataset,
         "file.bv1 is shorter than its header says (100 bytes); it cannot be loaded."},
        {"foreign bezel", cardmaker::MakeBezelFile(foreignBezel), UpdateFileKind::Bezel,
         "File selected is not compatible with this function\n" + (dir / "file.bv1").string()},
        {"bezel data cut", cardmaker::Bytes(bezel.begin(), bezel.end() - 1), UpdateFileKind::Bezel,
         "file.bv1 is shorter than its header says (" + std::to_string(bezel.size() - 1) +
             " bytes); it cannot be loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.calls.clear();
        EXPECT_FALSE(Load(c.bytes, c.kind));
        // Comparing the whole list also proves that there was one message and no second one.
        EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(UpdateFileLoad, BezelFileGivesItsBezelData)
{
    cardmaker::BezelFileOptions options;
    options.st = true;
    const cardmaker::Bytes file = cardmaker::MakeBezelFile(options);
    const std::optional<LoadedUpdate> loaded = Load(file, UpdateFileKind::Bezel, "bezel.rbz");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->set.validatorType, "TK480");
    EXPECT_EQ(loaded->set.imageName, "TK480BEZELV103");
    EXPECT_TRUE(loaded->set.stFile);
    // Unlike a dataset image, the bezel data gains no padding: it starts after 128 + 512 = 640
    // bytes and ends with the file.
    EXPECT_EQ(loaded->set.imageLength, 16384u);
    EXPECT_EQ(loaded->set.imageBytes, cardmaker::Bytes(file.begin() + 128 + 512, file.end()));
}

} // namespace
} // namespace cw
