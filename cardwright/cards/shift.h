// Checked power-of-two multiply and divide for splitting and joining multi-byte card fields.
// A left shift that leaves the signed 32-bit range is an overflow, never a silent wrap, so a
// field that cannot be represented stops the caller instead of writing a wrong number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cw {

// Thrown on overflow; source() names the function the caller called ("Shift", "LShift", "RShift").
class ShiftOverflow : public std::overflow_error {
public:
    explicit ShiftOverflow(std::string source);
    const std::string& source() const { return source_; }

private:
    std::string source_;
};

// Left: value × 2^bits. Right: value ÷ 2^bits, truncated toward zero (−1 gives 0, unlike >>).
int32_t Shift(int32_t value, uint32_t bits, bool left);
int32_t LShift(int32_t value, uint32_t bits);
int32_t RShift(int32_t value, uint32_t bits);

} // namespace cw
