// A wrapped card whose last write went to its last record: firstIndex equals the capacity, and the
// oldest record is record 1. Reading from firstIndex + 1 would read past the end of the card.
#include "station/record_upload_order.h"

#include <gtest/gtest.h>

#include <numeric>

namespace cw {
namespace {

std::vector<uint32_t> Range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> v(to - from + 1);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(UploadOrderFullRound, LastRecordWrittenLastStartsAtRecordOne)
{
    const struct {
        uint32_t capacity, first;
        std::vector<uint32_t> order;
    } cases[] = {
        {13, 13, Range(1, 13)},
        {8190, 8190, Range(1, 8190)},
        {4, 3, {4, 1, 2, 3}},
        {4, 1, {2, 3, 4, 1}},
    };
    for (const auto& c : cases) {
        CardLogHeader header{c.capacity, 1, c.first, c.first, 0, false};
        header.recordCount = uploadRecordCount(header);
        ASSERT_EQ(header.recordCount, c.capacity);
        EXPECT_EQ(UploadOrder(header, header.recordCount), c.order) << c.capacity << " " << c.first;
    }
}

} // namespace
} // namespace cw
