#include "station/record_upload_order.h"

#include <gtest/gtest.h>

#include <numeric>

namespace cw {
namespace {

CardLogHeader Header(uint32_t capacity, uint32_t wrapped, uint32_t first, uint32_t next)
{
    CardLogHeader h{capacity, wrapped, first, next, 0, false};
    h.recordCount = uploadRecordCount(h);
    return h;
}

std::vector<uint32_t> Range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> v(to - from + 1);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(UploadOrder, OldestRecordFirst)
{
    EXPECT_EQ(UploadOrder(Header(8190, 0, 10, 13), 3), (std::vector<uint32_t>{11, 12, 13}));
    EXPECT_EQ(UploadOrder(Header(8190, 0, 0, 5), 5), Range(1, 5));
    EXPECT_EQ(UploadOrder(Header(8190, 0, 0, 0), 0), std::vector<uint32_t>{});

    std::vector<uint32_t> wrapped = {8189, 8190};
    const std::vector<uint32_t> rest = Range(1, 8188);
    wrapped.insert(wrapped.end(), rest.begin(), rest.end());
    EXPECT_EQ(UploadOrder(Header(8190, 1, 8188, 8188), 8190), wrapped);
    EXPECT_EQ(UploadOrder(Header(8190, 7, 0, 0), 8190), Range(1, 8190));
}

// A card that is not wrapped holds its records from firstIndex + 1 to nextIndex, even when firstIndex
// is below the record count; counting back to record 1 there would read records that are not the log.
TEST(UploadOrder, UnwrappedCardIsReadUpToNextIndex)
{
    EXPECT_EQ(UploadOrder(Header(8190, 0, 2, 8), 6), Range(3, 8));
    EXPECT_EQ(UploadOrder(Header(8190, 0, 1, 3), 2), Range(2, 3));
}

} // namespace
} // namespace cw
