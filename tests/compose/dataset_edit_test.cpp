// The dataset as the pages draw it, and the edits written back into its sections.
#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"
#include "update_file.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// Parses generated dataset bytes into a DatasetModel, then checks what the pages would draw from
// it and what the edits write into its sections. Tests draw the model before editing it, because
// DrawDataset also fills per-channel tables in the model. Reparsed joins the sections and parses
// them into a new model, so an edit is proved by the written bytes and not just by the fields it
// changed. A failed parse is reported, but the test goes on with whatever the model holds.
DatasetModel Parse(const cardmaker::DatasetOptions& options = {})
{
    DatasetModel model;
    std::string error;
    const cardmaker::Bytes bytes = cardmaker::MakeDataset(options);
    EXPECT_TRUE(ParseDataset(bytes, model, error)) << error;
    return model;
}

// The order header, names, faces, tail is the one ParseDataset reads back. A field changed without
// being written into its section does not show up here.
Bytes Joined(const DatasetModel& m)
{
    Bytes out = m.headerSection;
    for (const Bytes* part : {&m.nameSection, &m.faceTable, &m.tailSection})
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

// The model as it reads back from its own written sections.
DatasetModel Reparsed(const DatasetModel& m)
{
    DatasetModel again;
    std::string error;
    EXPECT_TRUE(ParseDataset(Joined(m), again, error)) << error;
    return again;
}

TEST(DatasetView, TreeShowsChannelsWithTheirFaces)
{
    cardmaker::DatasetOptions options;
    // Channel 3 is listed before channel 1 to show that the tree sorts by channel. Its two faces
    // differ in pulses, 4 and 9, and the node shows 4, the count of the first. One inhibited face
    // of the two is enough to grey the channel.
    options.faces = {{"20 EUR front", 3, 4}, {"20 EUR back", 3, 9, true}, {"5 EUR", 1, 1}, {"5 EUR", 1, 2}};
    DatasetModel model = Parse(options);
    const DatasetView view = DrawDataset(model);
    EXPECT_EQ(view.root.text, "EUR 5-200 series 2");
    EXPECT_EQ(view.root.image, NodeImage::Validator);
    // Channels without faces get no node, so two remain. The assertion also protects the indexing
    // below.
    ASSERT_EQ(view.root.children.size(), 2u);
    const TreeNode& one = view.root.children[0];
    EXPECT_EQ(one.text, "Channel 1 (EUR 5) Pulses: 1");
    EXPECT_FALSE(one.grey);
    ASSERT_EQ(one.children.size(), 2u) << "faces of one name both show";
    EXPECT_EQ(one.children[0].text, "5 EUR");
    EXPECT_EQ(one.children[1].text, "5 EUR");
    EXPECT_NE(one.children[0].key, one.children[1].key);
    const TreeNode& three = view.root.children[1];
    EXPECT_EQ(three.text, "Channel 3 (EUR 20) Pulses: 4 (Inhibited)");
    EXPECT_TRUE(three.grey);
    EXPECT_EQ(three.children[0].image, NodeImage::Face);
    EXPECT_EQ(three.children[1].image, NodeImage::FaceInhibited);
    EXPECT_TRUE(model.channelPresent[3]);
    EXPECT_FALSE(model.channelPresent[2]);
    EXPECT_EQ(model.channelPulses[3], 4u);
}

TEST(DatasetView, ValueListsFollowTheModel)
{
    cardmaker::DatasetOptions options;
    options.ccTalkCountries = {{"EU", 100, 2}, {"GB", 5, 0}};
    options.billIds = {"EU0005A", "XX0010A", "GB0020A"};
    options.faces = {{"a", 1, 1}, {"b", 2, 1}, {"c", 3, 1}};
    DatasetModel model = Parse(options);
    const DatasetView view = DrawDataset(model);
    ASSERT_EQ(view.cctChannels.size(), 16u);
    // The value in the bill id is scaled by its country row. For EU, 5 times 100 is 500, and two
    // decimals make it 05.00. For GB, 20 times 5 is 100 with no decimals, shown as 100.00.
    EXPECT_EQ(view.cctChannels[0].cells, (std::vector<std::string>{"1", "EU0005A", "05.00"}));
    EXPECT_EQ(view.cctChannels[1].cells, (std::vector<std::string>{"2", "XX0010A", ""})) << "no country matches";
    EXPECT_EQ(view.cctChannels[2].cells, (std::vector<std::string>{"3", "GB0020A", "100.00"}));
    EXPECT_EQ(view.cctChannels[3].cells, (std::vector<std::string>{"4", "", ""})) << "no faces on channel 4";
    EXPECT_EQ(view.cctChannels[3].key, "CH4");
    ASSERT_EQ(view.cctCountries.size(), 2u);
    EXPECT_EQ(view.cctCountries[1].cells, (std::vector<std::string>{"GB", "5", "0"}));
    ASSERT_EQ(view.mdb.size(), 3u);
    EXPECT_EQ(view.mdb[0].cells, (std::vector<std::string>{"Country Code", "1978"}));
    EXPECT_EQ(view.mdb[1].cells, (std::vector<std::string>{"Value Multiplier ", "5"}));
    EXPECT_EQ(view.mdb[2].cells, (std::vector<std::string>{"Dec Place", "2"}));
    ASSERT_EQ(view.id003.size(), 8u);
    EXPECT_EQ(view.id003[3].key, "Channel 4");
    // The key counts channels from 1 while the text in the first cell counts from 0, so the fourth
    // row is Channel 4 by key and Channel 3 on screen.
    EXPECT_EQ(view.id003[3].cells, (std::vector<std::string>{"Channel 3", "63 64 32 00"}));
}

// Written back without an edit, the sections read as the same model: only byte 24 is marked.
TEST(DatasetWriteBack, UneditedModelReadsBackTheSame)
{
    DatasetModel model = Parse();
    const Bytes before = Joined(model);
    DrawDataset(model);
    WriteBackModel(model);
    const Bytes after = Joined(model);
    ASSERT_EQ(before.size(), after.size());
    // Collecting the offsets makes a failure name the bytes that changed. The sizes are compared
    // first, so the loop cannot run past the end of after.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(i);
    EXPECT_EQ(changed, std::vector<std::size_t>{24});
    EXPECT_EQ(after[24], 255);
}

TEST(DatasetEdit, MoveChannelCarriesEverythingOfTheChannel)
{
    DatasetModel model = Parse();
    DrawDataset(model);
    // Both texts are kept before the move, because the move clears them on the source channel.
    const std::string bill = model.cctBillId[2];
    const std::string row = model.id003Row[2];
    MoveChannel(model, 2, 5);
    EXPECT_EQ(model.channelValue[5], 10);
    EXPECT_EQ(model.channelValue[2], 0);
    EXPECT_EQ(model.channelAttribute[5], 0x12);
    EXPECT_EQ(model.channelAttribute[2], 2);
    EXPECT_EQ(model.cctBillId[5], bill);
    EXPECT_TRUE(model.cctBillId[2].empty());
    EXPECT_EQ(model.id003Row[5], row);
    EXPECT_EQ(model.id003Row[2], "00 00 00");
    EXPECT_EQ(model.id003Byte[2], 0);
    // The count stays 6 because channel 6 still has a value. It follows the highest channel in
    // use, not the number of channels in use.
    EXPECT_EQ(model.channelCount, 6);
    for (const FaceRecord& face : model.faces)
        EXPECT_NE(face.channel, 2);

    const DatasetModel again = Reparsed(model);
    EXPECT_EQ(again.channelValue[2], 0);
    EXPECT_EQ(again.channelAttribute[2], 2);
    // The model holds an empty string right after the move, but the field in the file has a fixed
    // width and reads back as seven blanks.
    EXPECT_EQ(again.cctBillId[2], "       ") << "an empty channel's bill id is blanks";
    // The default dataset has two faces per channel here, so indexes 2 and 3 are the faces that
    // were on channel 2.
    EXPECT_EQ(again.faces[2].channel, 5);
    EXPECT_EQ(again.faces[3].channel, 5);

    MoveChannel(model, 6, 9);
    EXPECT_EQ(model.channelCount, 9) << "the highest channel with a value";
}

TEST(DatasetEdit, PulseCountsInAndOutOfRange)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"65535", std::nullopt},
        {"7.5", std::nullopt},
        {"65536", "65536 is out of range. Max value is 65536, min value is 1"},
        {"0", "0 is out of range. Max value is 65536, min value is 1"},
        {"abc", "abc is not a valid pulse value"},
    };
    for (const auto& [text, refusal] : cases) {
        SCOPED_TRACE(text);
        DatasetModel model = Parse();
        DrawDataset(model);
        EXPECT_EQ(SetChannelPulses(model, 4, text), refusal);
        const DatasetModel again = Reparsed(model);
        // A refused text must leave the 10 pulses channel 4 was loaded with. An accepted one is
        // rounded by ParseNumber, so 7.5 is stored as 8. Faces 6 and 7 both belong to channel 4
        // and must get the same count.
        const int expected = refusal ? 10 : static_cast<int>(*ParseNumber(text));
        EXPECT_EQ(again.faces[6].pulses, expected);
        EXPECT_EQ(again.faces[7].pulses, expected);
        EXPECT_EQ(again.faces[5].pulses, 4) << "another channel keeps its count";
    }
}

// Values outside a field's width are refused with the list's message and change nothing.
TEST(DatasetEdit, ListEditorsKeepToTheFieldWidths)
{
    // Rows and columns count from 1. In the country list column 2 is the multiplier and column 3
    // the decimals; in the MDB list the row picks the country code, the scaling or the decimals.
    struct Case {
        const char* name;
        bool mdb;
        int row, column;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"multiplier", false, 1, 2, "250", true},      {"multiplier too big", false, 1, 2, "65536", false},
        {"decimals", false, 1, 3, "3", true},          {"decimals negative", false, 1, 3, "-1", false},
        {"decimals not a number", false, 1, 3, "x", false},
        {"country code", true, 1, 2, "0a1B", true},    {"country code not hex", true, 1, 2, "00G1", false},
        {"country code short", true, 1, 2, "001", false},
        {"scaling", true, 2, 2, "1000", true},         {"scaling too big", true, 2, 2, "70000", false},
        {"mdb decimals", true, 3, 2, "4", true},       {"mdb decimals too big", true, 3, 2, "256", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatasetModel model = Parse();
        DrawDataset(model);
        // Writing back marks byte 24 even without an edit. Doing it before the snapshot means that
        // any difference found later comes from the edit itself.
        WriteBackModel(model);
        const Bytes before = Joined(model);
        const EditRefusal refusal =
            c.mdb ? CommitMdbCell(model, c.row, c.text) : CommitCctCountryCell(model, c.row, c.column, c.text);
        if (!c.accepted) {
            EXPECT_EQ(refusal, std::string(c.text) + " is not a valid value setting.");
            EXPECT_EQ(Joined(model), before);
            continue;
        }
        EXPECT_EQ(refusal, std::nullopt);
        const DatasetModel again = Reparsed(model);
        // Values are compared after a fresh parse. The country code typed as 0a1B reads back as
        // 0A1B, since its hex digits come back in capitals.
        if (!c.mdb)
            EXPECT_EQ(c.column == 2 ? again.cctMultiplier[1] : again.cctDecimals[1], std::stoi(c.text));
        else if (c.row == 1)
            EXPECT_EQ(again.mdbCountryCode, "0A1B");
        else if (c.row == 2)
            EXPECT_EQ(again.mdbScaling, std::stoi(c.text));
        else
            EXPECT_EQ(again.mdbDecimals, c.text);
    }
}

TEST(DatasetEdit, NumbersRoundHalvesToEven)
{
    // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and .5 gives 0, while 2.51 is
    // past the half and gives 3. Blanks around the number are allowed. An exponent, a comma, a
    // lone sign or an empty text gives no number.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"12", 12}, {" 7 ", 7}, {"+3", 3}, {"-4", -4}, {"2.5", 2}, {"3.5", 4}, {"2.51", 3}, {"2.49", 2},
        {".5", 0}, {"1.", 1}, {"", std::nullopt}, {"1e3", std::nullopt}, {"1,5", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseNumber(text), value) << '"' << text << '"';
}

} // namespace
} // namespace cw
