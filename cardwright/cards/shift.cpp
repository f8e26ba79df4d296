/*
 * Shifts by multiplying or dividing in 64 bits, so the result can be tested against the 32-bit
 * range before it is narrowed. LShift and RShift both go through Shift.
 */
#include "cards/shift.h"

#include <limits>

namespace cw {

ShiftOverflow::ShiftOverflow(std::string source)
    : std::overflow_error(source + ": overflow"), source_(std::move(source))
{
}

int32_t Shift(int32_t value, uint32_t bits, bool left)
{
    // From 32 bits on, every quotient truncates to 0; at 31, the smallest int32_t still gives -1.
    if (!left)
        return bits >= 32 ? 0 : static_cast<int32_t>(static_cast<int64_t>(value) / (int64_t{1} << bits));
    if (value == 0)
        return 0;
    // Any value other than 0 overflows here, and a far larger count would make the 64-bit shift
    // undefined.
    if (bits >= 32)
        throw ShiftOverflow("Shift");
    const int64_t product = static_cast<int64_t>(value) * (int64_t{1} << bits);
    if (product > std::numeric_limits<int32_t>::max() || product < std::numeric_limits<int32_t>::min())
        throw ShiftOverflow("Shift");
    return static_cast<int32_t>(product);
}

int32_t LShift(int32_t value, uint32_t bits)
{
    try {
        return Shift(value, bits, true);
    } catch (const ShiftOverflow&) {
        // Thrown anew so that source() names LShift.
        throw ShiftOverflow("LShift");
    }
}

int32_t RShift(int32_t value, uint32_t bits)
{
    return Shift(value, bits, false);
}

} // namespace cw
