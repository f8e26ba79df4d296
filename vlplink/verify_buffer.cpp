/*
 * Keeps received bytes for a pattern search, publishing each one through a count and then a
 * handover word.
 */
#include "vlplink/verify_buffer.h"

#include <algorithm>
#include <cstring>

namespace vlp {

void VerifyBuffer::Put(uint8_t byte)
{
    const uint8_t at = count_.load(std::memory_order_relaxed);
    bytes_[at] = byte;
    // Stored after the byte so that Check's acquire load sees it; at 255 the cast gives 0 and the
    // buffer reads as empty.
    count_.store(static_cast<uint8_t>(at + 1), std::memory_order_release);
    handover_.store(byte, std::memory_order_release);
}

bool VerifyBuffer::Check(const uint8_t* pattern, size_t n, uint8_t* out, uint8_t* outCount, bool modeOn)
{
    const uint8_t count = count_.load(std::memory_order_acquire);
    *outCount = count;
    // Runs even with the mode off; out may need 255 bytes.
    std::memcpy(out, bytes_, count);
    if (!modeOn || count < n)
        return false;
    const bool found = PatternFound(bytes_, count, pattern, n);
    if (std::find(bytes_, bytes_ + count, uint8_t{0x0D}) != bytes_ + count)
        Restart();
    return found;
}

VerifyBuffer& Verify()
{
    static VerifyBuffer buffer;
    return buffer;
}

bool PatternFound(const uint8_t* received, size_t count, const uint8_t* pattern, size_t n)
{
    // With count 0 an empty pattern's search returns the end, hence the n test.
    return std::search(received, received + count, pattern, pattern + n) != received + count || n == 0;
}

} // namespace vlp
