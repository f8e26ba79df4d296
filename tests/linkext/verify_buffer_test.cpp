// The verify buffer: search of received bytes and the carriage-return rule.
#include "vlplink/verify_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands bytes over as the download engine does: the word is emptied before each byte.
void Receive(vlp::VerifyBuffer& buffer, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes) {
        buffer.EmptyHandover();
        ASSERT_TRUE(buffer.CanTake());
        buffer.Put(b);
        EXPECT_EQ(buffer.Handover(), b);
        EXPECT_FALSE(buffer.CanTake());
    }
}

struct Checked {
    bool found;
    std::vector<uint8_t> copied;
};

Checked Check(vlp::VerifyBuffer& buffer, const std::vector<uint8_t>& pattern, bool modeOn = true)
{
    uint8_t out[256];
    uint8_t count = 0;
    const bool found = buffer.Check(pattern.data(), pattern.size(), out, &count, modeOn);
    return {found, std::vector<uint8_t>(out, out + count)};
}

TEST(VerifyBuffer, FindsPatternsWithHighBytes)
{
    const struct {
        std::vector<uint8_t> pattern;
        bool found;
    } cases[] = {
        {{0x80, 0xFF}, true}, {{0xC3}, true}, {{0x41, 0x80, 0xFF, 0x7E}, true}, {{0xFF, 0x80}, false},
        {{0x7E, 0x00}, false},  // would run past the received bytes
        {{0x41, 0x80, 0xFF, 0x7E, 0xC3}, true}, {{}, true},
    };
    vlp::VerifyBuffer buffer;
    Receive(buffer, {0x41, 0x80, 0xFF, 0x7E, 0xC3});
    for (const auto& c : cases) {
        const Checked r = Check(buffer, c.pattern);
        EXPECT_EQ(r.found, c.found) << c.pattern.size();
        EXPECT_EQ(r.copied.size(), 5u) << "no carriage return: the bytes stay";
    }
}

TEST(VerifyBuffer, CarriageReturnClearsAfterTheSearch)
{
    vlp::VerifyBuffer buffer;
    Receive(buffer, {'O', 'K', 0x0D});
    const Checked first = Check(buffer, {'O', 'K'});
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.copied, (std::vector<uint8_t>{'O', 'K', 0x0D}));
    EXPECT_TRUE(Check(buffer, {}).copied.empty());

    // Not found clears as well.
    Receive(buffer, {'N', 0x0D});
    EXPECT_FALSE(Check(buffer, {'X'}).found);
    EXPECT_TRUE(Check(buffer, {}).copied.empty());
}

TEST(VerifyBuffer, EarlyReturnsKeepTheBytes)
{
    vlp::VerifyBuffer buffer;
    Receive(buffer, {0x0D, 0x90});
    // Pattern longer than what arrived: no search and no clearing.
    EXPECT_FALSE(Check(buffer, {0x0D, 0x90, 0x91}).found);
    // Verify mode off: the content is still copied out, nothing is searched or cleared.
    const Checked off = Check(buffer, {0x90}, false);
    EXPECT_FALSE(off.found);
    EXPECT_EQ(off.copied, (std::vector<uint8_t>{0x0D, 0x90}));
    EXPECT_TRUE(Check(buffer, {0x90}).found);
    EXPECT_TRUE(Check(buffer, {}).copied.empty());
}

TEST(VerifyBuffer, CountWrapsAfter255)
{
    vlp::VerifyBuffer buffer;
    std::vector<uint8_t> bytes(256, 0x20);
    bytes[255] = 0x99;
    Receive(buffer, bytes);
    EXPECT_TRUE(Check(buffer, {}).copied.empty()) << "256 bytes wrap the 8-bit count to 0";
    Receive(buffer, {0x21});
    EXPECT_EQ(Check(buffer, {}).copied, (std::vector<uint8_t>{0x21}));
}

TEST(VerifyBuffer, FullWordHoldsBytesBack)
{
    vlp::VerifyBuffer buffer;
    EXPECT_TRUE(buffer.CanTake());
    buffer.Put(0x00);
    EXPECT_FALSE(buffer.CanTake()) << "0x00 is a byte, not the empty word";
    EXPECT_EQ(buffer.Handover(), 0x00);
}

} // namespace
