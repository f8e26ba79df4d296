/*
 * Checks shifts of 32-bit values as multiplication or division by a power of two, not as bit
 * moves. One test compares results; the other expects ShiftOverflow whenever a product leaves the
 * int32_t range, carrying the name of the function the caller used.
 */
#include "cards/shift.h"

#include <gtest/gtest.h>

#include <climits>

namespace cw {
namespace {

struct ShiftCase {
    int32_t value;
    uint32_t bits;
    bool left;
    int32_t expected;
};

TEST(Shift, MultipliesAndTruncatesTowardZero)
{
    // 0x01300000 / 2^24 is 1.1875, hence 1. The counts of 40 matter because the built-in operators
    // are undefined there for int32_t.
    const ShiftCase cases[] = {
        {0x01300000, 24, false, 1},
        {-1, 8, false, 0},       // not an arithmetic shift: -1 >> 8 would be -1
        {-257, 8, false, -1},    // -1.004 truncates to -1, not -2
        {-256, 8, false, -1},
        {0x7FFFFFFF, 40, false, 0},
        {0x7F, 24, true, 0x7F000000},
        {-1, 31, true, INT_MIN}, // the bottom of the range still fits
        {0, 40, true, 0},
        {0x1234, 0, true, 0x1234},
    };
    for (const ShiftCase& c : cases)
        EXPECT_EQ(Shift(c.value, c.bits, c.left), c.expected) << c.value << (c.left ? " << " : " >> ") << c.bits;
}

TEST(Shift, OverflowNamesTheFunctionCalled)
{
    struct Overflow {
        int32_t (*fn)(int32_t, uint32_t);
        int32_t value;
        uint32_t bits;
        const char* source;
    };
    // The captureless lambda converts to a plain function pointer, so three-argument Shift fits
    // the table.
    const Overflow cases[] = {
        {LShift, 0x80, 24, "LShift"},
        {LShift, 1, 31, "LShift"},
        {LShift, -2, 31, "LShift"},
        {LShift, 3, 32, "LShift"},
        {[](int32_t v, uint32_t b) { return Shift(v, b, true); }, 0x10000, 16, "Shift"},
    };
    for (const Overflow& c : cases) {
        try {
            c.fn(c.value, c.bits);
            ADD_FAILURE() << c.value << " << " << c.bits << " did not overflow";
        } catch (const ShiftOverflow& e) {
            EXPECT_EQ(e.source(), c.source);
        }
    }
    // -2^31 / 2^31 is exactly -1.
    EXPECT_EQ(RShift(INT_MIN, 31), -1);
}

} // namespace
} // namespace cw
