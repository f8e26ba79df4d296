/*
 * Checks how a raw record file is framed, parsed and kept on disk: a header block of 1024 bytes,
 * records of 1024 bytes each, then an end block of zeros. The header decides how many records are
 * announced, and the parser holds no more than that, or fewer if the file is short. The last test
 * goes through real files, where a replacement must happen as a whole or not at all.
 */
#include "reports/raw_record_file.h"

#include "support/card_header.h"
#include "base/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace cw {
namespace {

using test::logHeader;

// Fills each record with its own number, counted from 1, so a single byte shows where it came
// from: offset 2048 gives 2048 / 1024 + 1 = 3. The cast wraps to 0 at the 256th record.
std::vector<std::uint8_t> recordBytes(std::size_t count)
{
    std::vector<std::uint8_t> out(count * 1024);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i / 1024 + 1);
    return out;
}

TEST(RawRecordFileFraming, WriterFramesAndReaderRoundTrips)
{
    // Announces 13 - 10 = 3 records; with a first number other than zero, a reader that took 13
    // alone as the count would fail.
    const std::vector<std::uint8_t> header = logHeader(0x01, 8190, 0, 10, 13);
    const std::vector<std::uint8_t> records = recordBytes(3);
    const std::vector<std::uint8_t> bytes = rawRecordFileBytes(header, records);
    ASSERT_EQ(bytes.size(), 5u * 1024);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    EXPECT_EQ(bytes[1024], 1);
    EXPECT_EQ(bytes[3 * 1024 + 1023], 3);
    EXPECT_TRUE(std::all_of(bytes.end() - 1024, bytes.end(), [](std::uint8_t b) { return b == 0; }));

    RawRecordFile file;
    std::string error;
    ASSERT_TRUE(parseRawRecordFile(bytes, file, error)) << error;
    EXPECT_EQ(file.header, header);
    EXPECT_EQ(file.announced, 3u);
    EXPECT_EQ(file.recordCount(), 3u);
    EXPECT_TRUE(file.complete());
    EXPECT_EQ(file.records, records);
    EXPECT_EQ(file.record(2)[0], 3);
    EXPECT_EQ(rawRecordFileBytes(file.header, file.records), bytes);
}

TEST(RawRecordFileFraming, ReaderTakesTheCountFromTheHeaderBlock)
{
    struct Case {
        std::uint32_t first, next;
        std::size_t recordsInFile;
        std::size_t extraBytes;
        std::size_t held;
    };
    // held is the smaller of next - first and the whole blocks after the header. In the third case
    // three records and 1024 extra bytes make four blocks against five announced, so four are
    // held; the 1000 bytes in the fourth add none. A short file still parses, and complete() tells
    // it apart.
    const Case cases[] = {
        {0, 2, 5, 0, 2},            // what follows the announced records is ignored
        {0, 5, 3, 0, 3},            // short
        {0, 5, 3, 1024, 4},         // short: a trailing block counts, whatever it holds
        {0, 5, 4, 1000, 4},         // a partial record is not a record
        {0, 0, 2, 1024, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = logHeader(0x01, 8190, 0, c.first, c.next);
        const std::vector<std::uint8_t> records = recordBytes(c.recordsInFile);
        bytes.insert(bytes.end(), records.begin(), records.end());
        bytes.resize(bytes.size() + c.extraBytes, 0xEE);
        RawRecordFile file;
        std::string error;
        ASSERT_TRUE(parseRawRecordFile(bytes, file, error)) << error;
        EXPECT_EQ(file.announced, c.next - c.first);
        EXPECT_EQ(file.recordCount(), c.held) << c.next;
        EXPECT_EQ(file.complete(), c.held == file.announced);
    }
}

// The card's limits decide for every reader alike: a header beyond them is damaged, and no reader decodes
// the end block (or nothing) as a record.
TEST(RawRecordFileFraming, AHeaderBeyondTheCardIsRefused)
{
    // Where wrapped is set, first and next are both 0 and the capacity decides: 8190 passes, 8191
    // does not. Otherwise the announced count may equal the capacity but not exceed it, as 100 and
    // 101 show.
    const struct {
        std::uint32_t capacity, wrapped, first, next;
        bool accepted;
    } cases[] = {
        {8190, 1, 0, 0, true},            // a wrapped full card
        {8191, 1, 0, 0, false},           // one record more than a card holds
        {8190, 0, 0, 0x7FFFFFFF, false},  // more records than the capacity
        {100, 0, 0, 101, false},
        {100, 0, 0, 100, true},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = logHeader(0x01, c.capacity, c.wrapped, c.first, c.next);
        // Two blocks are fewer than the accepted headers announce, so a short file is no ground
        // for refusal.
        bytes.resize(bytes.size() + 2 * 1024, 0x11);
        RawRecordFile file;
        std::string error;
        EXPECT_EQ(parseRawRecordFile(bytes, file, error), c.accepted) << c.capacity << " " << c.next;
        if (!c.accepted)
            EXPECT_NE(error.find("header block is damaged"), std::string::npos) << error;
    }
}

TEST(RawRecordFileFraming, NoHeaderBlockIsAnError)
{
    RawRecordFile file;
    std::string error;
    const std::vector<std::uint8_t> bytes(1023, 0);
    EXPECT_FALSE(parseRawRecordFile(bytes, file, error));
    EXPECT_NE(error.find("1023 bytes"), std::string::npos) << error;
}

TEST(RawRecordFileFraming, LoadsFromDiskAndReportsUnreadableFiles)
{
    const test::TempFolder folder;
    const std::filesystem::path& dir = folder.path();
    const std::vector<std::uint8_t> bytes = rawRecordFileBytes(logHeader(0x01, 8190, 0, 0, 2), recordBytes(2));
    std::string error;
    ASSERT_TRUE(replaceFileBytes(dir / "saved.nrc", bytes, error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";

    RawRecordFile file;
    ASSERT_TRUE(loadRawRecordFile(dir / "saved.nrc", file, error)) << error;
    EXPECT_EQ(file.recordCount(), 2u);
    EXPECT_FALSE(loadRawRecordFile(dir / "missing.nrc", file, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(loadRawRecordFile(dir, file, error));
    EXPECT_FALSE(replaceFileBytes(dir / "no-folder" / "x.nrc", bytes, error));

    // Replacing: the old content goes as a whole; a failed replacement leaves no trace.
    ASSERT_TRUE(replaceFileBytes(dir / "saved.nrc", std::vector<std::uint8_t>{1, 2}, error)) << error;
    std::vector<std::uint8_t> reread;
    ASSERT_TRUE(readFileBytes(dir / "saved.nrc", reread, error));
    EXPECT_EQ(reread, (std::vector<std::uint8_t>{1, 2}));
    // A folder that is not empty stands where the file should go, so the replacement has to fail.
    // The iterator does not enter subfolders: the two entries counted are saved.nrc and folder.
    std::filesystem::create_directories(dir / "folder" / "inside");
    EXPECT_FALSE(replaceFileBytes(dir / "folder", bytes, error));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

} // namespace
} // namespace cw
