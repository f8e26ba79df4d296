#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cardseal/cardseal.h"
#include "hex.h"

namespace {

constexpr const char* kVariable = "CARDSEAL_CARD_KEY";

// The built-in card-number key. Validators that check card numbers hold the same value, so a change
// here breaks every card already issued.
constexpr const char* kDefaultKey = "5b698e909e97ea32c326f67840d6756d";

// The block the program builds from a PIN: its characters, then zeros.
std::vector<uint8_t> PinBlock(const char* pin)
{
    std::vector<uint8_t> block(16, 0);
    for (int i = 0; pin[i] != '\0' && i < 16; ++i) {
        block[i] = static_cast<uint8_t>(pin[i]);
    }
    return block;
}

std::vector<uint8_t> EncryptedUnder(const char* hexKey, std::vector<uint8_t> block)
{
    const std::vector<uint8_t> key = FromHex(hexKey);
    EXPECT_EQ(EncryptCardRamData(block.data(), key.data(), 16), 1);
    return block;
}

class CardNumber : public ::testing::Test {
protected:
    void SetUp() override { unsetenv(kVariable); }
    void TearDown() override { unsetenv(kVariable); }
};

TEST_F(CardNumber, IsTheBlockEncryptedUnderTheDefaultKeyAndRepeatable)
{
    const std::vector<uint8_t> pin = PinBlock("1234");
    std::vector<uint8_t> first = pin;
    std::vector<uint8_t> second = pin;
    ASSERT_EQ(CreateCardNumber(first.data()), 1);
    ASSERT_EQ(CreateCardNumber(second.data()), 1);
    EXPECT_EQ(first, EncryptedUnder(kDefaultKey, pin));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, pin);
}

TEST_F(CardNumber, FollowsTheKeySettingInEitherCase)
{
    const std::vector<uint8_t> pin = PinBlock("0000000000000000");
    for (const char* setting : {"000102030405060708090a0b0c0d0e0f", "2B7E151628AED2A6ABF7158809CF4F3C"}) {
        SCOPED_TRACE(setting);
        setenv(kVariable, setting, 1);
        std::vector<uint8_t> block = pin;
        ASSERT_EQ(CreateCardNumber(block.data()), 1);
        EXPECT_EQ(block, EncryptedUnder(setting, pin));
    }
}

// A malformed setting fails the call rather than quietly using the default key.
TEST_F(CardNumber, RefusesAMalformedSettingAndLeavesTheBlockAlone)
{
    const char* const malformed[] = {
        "",
        "000102030405060708090a0b0c0d0e0",    // 31 digits
        "000102030405060708090a0b0c0d0e0f0",  // 33 digits
        "000102030405060708090a0b0c0d0e0g",   // not a digit
        "0x0102030405060708090a0b0c0d0e0f",   // prefix
        "000102030405060708090a0b0c0d0e0 ",   // trailing space
        " 00102030405060708090a0b0c0d0e0f",   // leading space
        "00010203040506070809:a0b0c0d0e0f",   // ':' sits just above '9'
        "00010203040506070809@a0b0c0d0e0f",   // '@' sits just below 'A'
        "000102030405060708090a0b0c0d0e`f",   // '`' sits just below 'a'
    };
    const std::vector<uint8_t> pin = PinBlock("4711");
    for (const char* setting : malformed) {
        SCOPED_TRACE(setting);
        setenv(kVariable, setting, 1);
        std::vector<uint8_t> block = pin;
        EXPECT_EQ(CreateCardNumber(block.data()), 0);
        EXPECT_EQ(block, pin);
    }
}

TEST_F(CardNumber, RefusesAMissingBlock)
{
    EXPECT_EQ(CreateCardNumber(nullptr), 0);
}

}  // namespace
