#include "support/scripted_prompts.h"
#include "card_maker.h"
#include "reports/log_record.h"
#include "cards/card_image.h"
#include "station/log_import.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

class NullSink : public ProgressSink {
public:
    std::vector<std::string> texts;
    void show() override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
    void setText(const std::string& text) override { texts.push_back(text); }
};

class LogImportTest : public ::testing::Test {
protected:
    TempFolder dir;
    ScriptedPrompts prompts;
    NullSink progress;
    // Header and records 1..5 of a filled card, as an upload saves them, then the zero block.
    Bytes card = cardmaker::MakeLogCard({5});
    Bytes saved = [this] {
        Bytes b(card.begin(), card.begin() + 6 * 1024);
        b.resize(b.size() + 1024, 0);
        return b;
    }();

    LogImport Import(const Bytes& file)
    {
        WriteFile(dir / "log.nrc", file);
        return ImportLogFile(dir / "log.nrc", prompts, progress);
    }
};

TEST_F(LogImportTest, SavedFileDecodesLikeTheCard)
{
    const LogImport import = Import(saved);
    ASSERT_TRUE(import.ok);
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(import.header.recordCount, 5u);
    ASSERT_EQ(import.set.records.size(), 5u);
    LogRecordSet direct;
    for (std::size_t k = 0; k < 5; ++k) {
        LogRecord expected;
        decodeLogRecord(std::span<const uint8_t>(card).subspan((k + 1) * 1024, 1024), expected, direct);
        EXPECT_EQ(import.set.records[k].timeIndex, expected.timeIndex);
        EXPECT_EQ(import.set.records[k].typeName, expected.typeName);
        EXPECT_EQ(import.set.records[k].detail, expected.detail);
    }
    EXPECT_EQ(import.set.sensorNames[0].substr(0, 13), "Left IR Front");
    EXPECT_FALSE(import.set.serialNumbers.empty());
    // The records are not copied into the raw buffer; it holds the header as identification leaves it.
    EXPECT_EQ(import.raw.fill, 1024u);
    EXPECT_EQ(import.raw.bytes.size(), 6u * 1024u);
    EXPECT_EQ(progress.texts.front(), "Record 1 of 5");
    EXPECT_EQ(progress.texts.back(), "Records uploaded");
}

// A truncated file gives the whole records it holds, and says how many of how many.
TEST_F(LogImportTest, TruncatedFileKeepsItsWholeRecordsAndSaysSo)
{
    Bytes cut(saved.begin(), saved.begin() + 1024 + 2 * 1024 + 700);
    const LogImport import = Import(cut);
    ASSERT_TRUE(import.ok);
    EXPECT_EQ(import.set.records.size(), 2u);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "log.nrc holds 2 of the 5 records its header announces; 2 records were read.");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
}

TEST_F(LogImportTest, UnusableFilesAreToldAndGiveNothing)
{
    Bytes damaged = saved;
    damaged[16 + 3] = 0x80; // capacity far beyond any card
    damaged[20] = 1;        // wrapped, so the capacity is the count
    for (const Bytes& file : {Bytes(500, 0), damaged}) {
        prompts.calls.clear();
        const LogImport import = Import(file);
        EXPECT_FALSE(import.ok);
        EXPECT_EQ(prompts.calls.size(), 1u);
        EXPECT_TRUE(import.set.records.empty());
    }
    EXPECT_NE(prompts.calls[0].text.find("damaged"), std::string::npos);
    prompts.calls.clear();
    EXPECT_FALSE(ImportLogFile(dir / "absent.nrc", prompts, progress).ok);
    EXPECT_EQ(prompts.calls.size(), 1u);
}

} // namespace
} // namespace cw::test
