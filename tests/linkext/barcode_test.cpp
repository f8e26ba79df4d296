// Interleaved 2 of 5 decoding: agreement with zint as an outside encoder, and hand-made damaged codes.
#include "support/shell_run.h"
#include "vlplink/vlplink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Decoded {
    int32_t result;
    std::string digits;
    std::vector<uint8_t> classes;
};

// widths are the elements from the first bar on; a quiet-zone byte goes in front as the scanner sends it.
Decoded Decode(const std::vector<uint8_t>& widths)
{
    std::vector<uint8_t> input(widths.size() + 1, 200);
    std::copy(widths.begin(), widths.end(), input.begin() + 1);
    std::array<uint8_t, 255> digits{};
    std::array<uint8_t, 255> classes{};
    classes.fill(0xAA);
    uint8_t count = 0xEE;
    const int32_t result = ProcessBarCodeData(input.data(), static_cast<int32_t>(input.size()), digits.data(), &count,
                                              classes.data());
    Decoded d{result, std::string(digits.begin(), digits.begin() + count), {}};
    for (uint8_t c : classes) {
        if (c == 0xAA)
            break;
        d.classes.push_back(c);
    }
    return d;
}

// Runs of a module row (1 bar, 0 space) from zint's hexadecimal dump; trailing padding bits are spaces.
std::vector<int> ZintModuleRuns(const std::string& data)
{
    std::string text;
    cw::test::RunShell("zint -b 3 --dump -d '" + data + "' 2>&1", text);
    std::vector<int> bits;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        // Each hexadecimal digit is four modules; a row may end on a lone digit.
        for (char digit : token) {
            const int value = std::stoi(std::string(1, digit), nullptr, 16);
            for (int b = 3; b >= 0; --b)
                bits.push_back(value >> b & 1);
        }
    }
    while (!bits.empty() && bits.back() == 0)
        bits.pop_back();
    std::vector<int> runs;
    for (size_t i = 0; i < bits.size(); ++i) {
        if (i == 0 || bits[i] != bits[i - 1])
            runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

// Scanned widths: 10 counts per module with a jitter of one count. At zint's 3:1 ratio a wide element
// is about 3.4 times narrower than the spike threshold (twice the average) allows, so a larger jitter
// would let wide elements count as spikes.
std::vector<uint8_t> Scan(const std::vector<int>& runs, std::mt19937& random)
{
    std::uniform_int_distribution<int> jitter(-1, 1);
    std::vector<uint8_t> widths;
    for (int modules : runs)
        widths.push_back(static_cast<uint8_t>(modules * 10 + jitter(random)));
    return widths;
}

TEST(BarCode, AgreesWithZintForwardAndBackward)
{
    // zint draws wide elements three modules wide. Codes of six digits and more keep the average width
    // high enough that no wide element reaches the spike threshold of twice the average.
    const char* const table[] = {"123456",   "000000",     "999999",       "5050505", "31415926535",
                                 "8675309",  "2718281828", "112233445566", "09876543210987654321",
                                 "012345678901234567890123456789012345678901234567"};
    std::mt19937 random(7);
    for (const std::string data : table) {
        SCOPED_TRACE(data);
        const std::vector<int> runs = ZintModuleRuns(data);
        ASSERT_GT(runs.size(), 20u) << "zint did not draw the symbol";
        const std::string expected = data.size() % 2 ? "0" + data : data;  // zint pads odd lengths
        std::vector<uint8_t> widths = Scan(runs, random);
        const Decoded forward = Decode(widths);
        EXPECT_EQ(forward.result, 0x100);
        EXPECT_EQ(forward.digits, expected);
        std::reverse(widths.begin(), widths.end());
        const Decoded backward = Decode(widths);
        EXPECT_EQ(backward.result, 0x100);
        EXPECT_EQ(backward.digits, expected);
        EXPECT_EQ(backward.classes, forward.classes);
    }
}

// Hand-drawn codes in narrow (n) and wide (W) elements, bars and spaces alternating from the first bar.
std::vector<uint8_t> Draw(const std::string& pattern)
{
    std::vector<uint8_t> widths;
    for (char c : pattern)
        widths.push_back(c == 'W' ? 20 : 10);
    return widths;
}

// A digit pair interleaves its bars (first digit) with its spaces (second digit). With the weights
// 1 2 4 7 0: 1 is W n n n W, 2 is n W n n W, 3 is W W n n n, 4 is n n W n W.
const std::string kStart = "nnnn";
const std::string kStop = "Wnn";
const std::string kPair12 = "WnnWnnnnWW";  // bars W n n n W (1), spaces n W n n W (2)
const std::string kPair34 = "WnWnnWnnnW";  // bars W W n n n (3), spaces n n W n W (4)

TEST(BarCode, HandDrawnCodes)
{
    struct Case {
        const char* name;
        std::string pattern;
        int32_t result;
        std::string digits;
    };
    const Case cases[] = {
        {"two pairs", kStart + kPair12 + kPair34 + kStop, 0x100, "1234"},
        {"no start either way", "nWnn" + kPair12 + "nnW", 0x101, ""},
        {"start but no stop", kStart + kPair12 + kPair34 + "nnn", 0x102, ""},
        // bars of the second character: W W W n n, three wide
        {"three wide bars", kStart + kPair12 + "WnWWWnnnnW" + kStop, 0x103, "12"},
        {"three wide spaces in the first pair", kStart + "WWnWnWnnWn" + kStop, 0x103, ""},
        {"too short for one character", kStart + kStop, 0x103, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(Draw(c.pattern));
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.digits, c.digits);
        ASSERT_EQ(d.classes.size(), c.pattern.size()) << "classes are written in every case";
    }
}

TEST(BarCode, ClassesFollowTheScanOrderAfterReversal)
{
    const std::string code = kStart + kPair12 + kStop;
    std::vector<uint8_t> widths = Draw(code);
    std::reverse(widths.begin(), widths.end());
    const Decoded d = Decode(widths);
    EXPECT_EQ(d.result, 0x100);
    EXPECT_EQ(d.digits, "12");
    std::string classes;
    for (uint8_t c : d.classes)
        classes += c ? 'W' : 'n';
    EXPECT_EQ(classes, code);
}

TEST(BarCode, SpikeTakesTheElementBeforeItAway)
{
    const std::vector<uint8_t> clean = Draw(kStart + kPair12 + kPair34 + kStop);
    std::vector<uint8_t> dirty = clean;
    // A stray narrow element and a smear five times too wide, in the middle of the first pair.
    dirty.insert(dirty.begin() + 7, {10, 250});
    EXPECT_EQ(Decode(dirty).digits, "1234");
    EXPECT_EQ(Decode(dirty).classes, Decode(clean).classes);

    // A spike as the very first element stays: nothing was kept before it to take away.
    std::vector<uint8_t> leading = clean;
    leading.insert(leading.begin(), 250);
    const Decoded d = Decode(leading);
    EXPECT_EQ(d.classes.size(), leading.size());
    EXPECT_NE(d.result, 0x100);
}

TEST(BarCode, TooFewBytesHaveNoStart)
{
    uint8_t digits[4];
    uint8_t classes[4];
    uint8_t count = 9;
    const uint8_t one[] = {5};
    EXPECT_EQ(ProcessBarCodeData(one, 1, digits, &count, classes), 0x101);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ProcessBarCodeData(one, 0, digits, &count, classes), 0x101);
}

} // namespace
