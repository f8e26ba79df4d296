/*
 * Checks the bezel settings without a window: the bytes PutBezelBytes writes into a card block,
 * and the operations that change the model. The byte tests fill a block with a marker value and
 * compare the whole block, so a stray write fails as surely as a wrong one. The model tests cover
 * No Change, the sliders, the packed colour value and the colour dialog, whose answers come from a
 * scripted ColourPrompts. Tests that act on one group also check that the other keeps its colour.
 */
#include "compose/colour_prompts.h"
#include "compose/slider_cases.h"
#include "compose/bezel_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace cw {

// Found by argument-dependent lookup, so it lives beside BezelGroup.
void PrintTo(BezelGroup group, std::ostream* os)
{
    *os << (group == BezelGroup::Operational ? "Operational" : "Disabled");
}

namespace {

using test::ColourPrompts;

constexpr std::uint8_t kUntouched = 0xA5; // no bezel byte ever takes this value in these cases
// The six channel values of the two colours all differ, so a swapped channel or group shows up as
// a wrong byte.
constexpr BezelColour kOperational = {11, 22, 33};
constexpr BezelColour kDisabled = {44, 55, 66};

// ---- Card bytes ----

struct BytesCase {
    const char* name;
    bool operationalNoChange;
    OperationalMode operationalMode;
    bool disabledNoChange;
    DisabledMode disabledMode;
    bool stackerFull;
    bool noteInBezel;
    std::uint8_t retries;
    // Operational state: 255 under No Change, otherwise 0 for Steady or 128 for Flash.
    std::uint8_t byte175;
    // Disabled state: 255 under No Change, otherwise 64 for Enable or 0 for Disable. Only the full
    // header has this byte.
    std::uint8_t byte200;
    // Behaviour bits of the full header: 0x40 for stackerFull and 0x80 for noteInBezel, added to
    // 0xC0 when both are on.
    std::uint8_t byte210;
};

// The three byte columns are written out by hand instead of computed, so they don't repeat the
// logic under test. The UnderNoChange rows show that No Change outranks the mode: Flash gives 255
// there, not 128.
const BytesCase bytesCases[] = {
    {"BothNoChange", true, OperationalMode::Steady, true, DisabledMode::Enable, false, false, 1, 255, 255, 0x00},
    {"Steady", false, OperationalMode::Steady, true, DisabledMode::Enable, false, false, 1, 0, 255, 0x00},
    {"Flash", false, OperationalMode::Flash, true, DisabledMode::Enable, false, false, 1, 128, 255, 0x00},
    {"FlashUnderNoChange", true, OperationalMode::Flash, true, DisabledMode::Enable, false, false, 1, 255, 255, 0x00},
    {"Enable", true, OperationalMode::Steady, false, DisabledMode::Enable, false, false, 1, 255, 64, 0x00},
    {"Disable", true, OperationalMode::Steady, false, DisabledMode::Disable, false, false, 1, 255, 0, 0x00},
    {"DisableUnderNoChange", true, OperationalMode::Steady, true, DisabledMode::Disable, false, false, 1, 255, 255,
     0x00},
    {"BothColoured", false, OperationalMode::Flash, false, DisabledMode::Disable, false, false, 1, 128, 0, 0x00},
    {"StackerFull", true, OperationalMode::Steady, true, DisabledMode::Enable, true, false, 1, 255, 255, 0x40},
    {"NoteInBezel", true, OperationalMode::Steady, true, DisabledMode::Enable, false, true, 1, 255, 255, 0x80},
    {"BothBehaviours", false, OperationalMode::Steady, false, DisabledMode::Enable, true, true, 1, 0, 64, 0xC0},
    {"TwoRetries", true, OperationalMode::Steady, true, DisabledMode::Enable, false, false, 2, 255, 255, 0x00},
    {"ThreeRetries", false, OperationalMode::Flash, true, DisabledMode::Enable, true, false, 3, 128, 255, 0x40},
};

// Makes GoogleTest show a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const BytesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both colours are set even under No Change, so a colour written when it should be left out would
// replace the marker and be caught.
BezelSettings settingsOf(const BytesCase& c)
{
    BezelSettings s;
    s.operationalNoChange = c.operationalNoChange;
    s.operationalMode = c.operationalMode;
    s.operationalColour = kOperational;
    s.disabledNoChange = c.disabledNoChange;
    s.disabledMode = c.disabledMode;
    s.disabledColour = kDisabled;
    s.stackerFull = c.stackerFull;
    s.noteInBezel = c.noteInBezel;
    s.rejectRetries = c.retries;
    return s;
}

// Every byte the case writes; all others must keep kUntouched.
std::map<std::size_t, std::uint8_t> expectedBytes(const BytesCase& c, bool bezelCardOnly)
{
    // Byte 175 is written in every case, because No Change has a code of its own there. The colour
    // bytes after it are written only when the group has a colour to set.
    std::map<std::size_t, std::uint8_t> bytes = {{175, c.byte175}};
    if (!c.operationalNoChange)
        bytes.insert({{176, kOperational[0]}, {177, kOperational[1]}, {178, kOperational[2]}});
    // A bezel card carries the operational part alone: no retries, no disabled group and no
    // behaviour bits.
    if (bezelCardOnly)
        return bytes;
    // For the Enable case the full header gives 174 = 1, 175 = 255, 200 = 64, 201 to 203 = 44, 55,
    // 66 and 210 = 0; bytes 176 to 178 keep the marker.
    bytes.insert({{174, c.retries}, {200, c.byte200}, {210, c.byte210}});
    if (!c.disabledNoChange)
        bytes.insert({{201, kDisabled[0]}, {202, kDisabled[1]}, {203, kDisabled[2]}});
    return bytes;
}

class CardBytes : public ::testing::TestWithParam<std::tuple<BytesCase, bool>> {};

TEST_P(CardBytes, WritesExactlyTheBezelBytesOfItsCard)
{
    const auto& [c, bezelCardOnly] = GetParam();
    std::vector<std::uint8_t> block(4096, kUntouched);
    PutBezelBytes(settingsOf(c), block, bezelCardOnly);

    const auto expected = expectedBytes(c, bezelCardOnly);
    for (std::size_t i = 0; i < block.size(); ++i) {
        const auto it = expected.find(i);
        // Widened to int because GoogleTest would otherwise print the bytes as characters too.
        EXPECT_EQ(int{block[i]}, int{it == expected.end() ? kUntouched : it->second}) << "byte " << i;
    }
}

// Pairs each of the 13 cases with both kinds of card, which makes 26 tests.
INSTANTIATE_TEST_SUITE_P(BezelCases, CardBytes, ::testing::Combine(::testing::ValuesIn(bytesCases), ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a case apart, as in
                             // Flash_BezelCard and Flash_FullHeader; test names must be unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_BezelCard" : "_FullHeader");
                         });

TEST(CardBytesBlock, TooShortForByte210IsRefused)
{
    for (const bool bezelCardOnly : {false, true}) {
        // 210 is one byte short of holding byte 210. 179 would be enough for all that a bezel card
        // writes, up to byte 178, but the limit is the same for both kinds.
        for (const std::size_t size : {std::size_t{0}, std::size_t{179}, std::size_t{210}}) {
            std::vector<std::uint8_t> block(size, kUntouched);
            EXPECT_THROW(PutBezelBytes(BezelSettings{}, block, bezelCardOnly), std::length_error) << size;
            // The length has to be checked before the first write, so that a refused block is left
            // as it was.
            EXPECT_EQ(block, std::vector<std::uint8_t>(size, kUntouched)) << size;
        }
    }
    // 211 is the smallest size accepted. Byte 210 turning from the marker to 0 shows that it was
    // really written.
    std::vector<std::uint8_t> block(211, kUntouched);
    PutBezelBytes(BezelSettings{}, block, false);
    EXPECT_EQ(block[210], 0);
}

// ---- Model operations ----

TEST(BezelModel, StartsWithBothColoursUnchangedAndOneRetry)
{
    // The page tests expect the same start state on the widgets, so a changed default has to be
    // changed there too.
    const BezelSettings s;
    EXPECT_TRUE(s.operationalNoChange);
    EXPECT_EQ(s.operationalMode, OperationalMode::Steady);
    EXPECT_EQ(s.operationalColour, (BezelColour{255, 0, 255}));
    EXPECT_TRUE(s.disabledNoChange);
    EXPECT_EQ(s.disabledMode, DisabledMode::Enable);
    EXPECT_EQ(s.disabledColour, (BezelColour{0, 0, 0}));
    EXPECT_FALSE(s.stackerFull);
    EXPECT_FALSE(s.noteInBezel);
    EXPECT_EQ(s.rejectRetries, 1);
}

struct NoChangeCase {
    const char* name;
    BezelGroup group;
    bool checked;
    // Colour expected in the clicked group: its start colour after checking, the colour set by the
    // test after clearing.
    BezelColour after;
};

void PrintTo(const NoChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoChangeClicked : public ::testing::TestWithParam<NoChangeCase> {};

TEST_P(NoChangeClicked, CheckingRestoresTheStartColourClearingKeepsTheColour)
{
    const NoChangeCase& c = GetParam();
    const BezelGroup other = c.group == BezelGroup::Operational ? BezelGroup::Disabled : BezelGroup::Operational;
    BezelSettings s;
    // Both flags start opposite to the click, so the clicked one has to change and the other has
    // to stay.
    s.operationalNoChange = !c.checked;
    s.disabledNoChange = !c.checked;
    s.operationalColour = {1, 2, 3};
    s.disabledColour = {4, 5, 6};
    const BezelColour otherBefore = s.colour(other);

    if (c.group == BezelGroup::Operational)
        s.OperationalNoChangeClicked(c.checked);
    else
        s.DisabledNoChangeClicked(c.checked);

    EXPECT_EQ(s.noChange(c.group), c.checked);
    EXPECT_EQ(s.colour(c.group), c.after);
    EXPECT_EQ(s.noChange(other), !c.checked);
    EXPECT_EQ(s.colour(other), otherBefore);
}

const NoChangeCase noChangeCases[] = {
    {"OperationalChecked", BezelGroup::Operational, true, {255, 0, 255}},
    {"OperationalCleared", BezelGroup::Operational, false, {1, 2, 3}},
    {"DisabledChecked", BezelGroup::Disabled, true, {0, 0, 0}},
    {"DisabledCleared", BezelGroup::Disabled, false, {4, 5, 6}},
};

INSTANTIATE_TEST_SUITE_P(Groups, NoChangeClicked, ::testing::ValuesIn(noChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Clearing No Change is enough to put a colour on the card; no slider or dialog has to be used
// first.
TEST(BezelModel, ClearingOperationalNoChangeAloneCardsTheStartColour)
{
    const std::pair<OperationalMode, std::uint8_t> modes[] = {{OperationalMode::Steady, 0},
                                                              {OperationalMode::Flash, 128}};
    for (const auto& [mode, code] : modes) {
        BezelSettings s;
        s.OperationalNoChangeClicked(false);
        s.operationalMode = mode;
        std::vector<std::uint8_t> block(4096, 0);
        PutBezelBytes(s, block, true);
        EXPECT_EQ(block[175], code);
        EXPECT_EQ(block[176], 255);
        EXPECT_EQ(block[177], 0);
        EXPECT_EQ(block[178], 255);
    }
}

TEST(BezelModel, RecheckingDisabledNoChangeAfterAChosenColourResetsToBlack)
{
    ColourPrompts prompts;
    // Red is the low byte, so 0x00336699 is red 0x99, green 0x66, blue 0x33.
    prompts.colours.push_back(0x00336699);
    BezelSettings s;
    s.DisabledNoChangeClicked(false);
    ASSERT_TRUE(s.PickColour(BezelGroup::Disabled, prompts));
    ASSERT_EQ(s.disabledColour, (BezelColour{0x99, 0x66, 0x33}));

    s.DisabledNoChangeClicked(true);
    EXPECT_EQ(s.disabledColour, (BezelColour{0, 0, 0}));
    std::vector<std::uint8_t> block(4096, kUntouched);
    PutBezelBytes(s, block, false);
    EXPECT_EQ(block[200], 255);
    // With No Change checked again the reset colour isn't written either: byte 200 says 255 and
    // the colour bytes keep what the block held.
    EXPECT_EQ(block[201], kUntouched);
}

TEST(BezelModel, EachSliderSetsOneChannelOfItsGroup)
{
    for (const test::SliderCase& c : test::sliderCases) {
        BezelSettings s;
        // The page test moves the real sliders through the same cases, so the model and the window
        // are held to one table.
        s.SliderMoved(c.index, test::kSliderValue);
        EXPECT_EQ(s.operationalColour, c.operational) << c.index;
        EXPECT_EQ(s.disabledColour, c.disabled) << c.index;
    }
}

TEST(BezelModel, ASliderOutsideTheSixIsRefused)
{
    // Valid indexes are 0 to 5; -1 and 6 lie just outside either end. A refused index must leave
    // both colours alone.
    for (const int index : {-1, 6, 100}) {
        BezelSettings s;
        EXPECT_THROW(s.SliderMoved(index, 9), std::out_of_range) << index;
        EXPECT_EQ(s.operationalColour, kOperationalStartColour);
        EXPECT_EQ(s.disabledColour, kDisabledStartColour);
    }
}

// The conversion is checked both ways. {1, 2, 3} packs to 1 + 512 + 196608 = 197121 and unpacks to
// the same three channels.
TEST(BezelModel, ColourValueHasRedLowGreenMiddleBlueHigh)
{
    struct {
        BezelColour colour;
        std::uint32_t value;
    } const cases[] = {
        {{255, 0, 255}, 0xFF00FF}, {{0, 0, 0}, 0}, {{1, 2, 3}, 1 + 256 * 2 + 65536 * 3}, {{255, 255, 255}, 0xFFFFFF},
        {{0, 128, 0}, 0x008000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colourValue(c.colour), c.value);
        EXPECT_EQ(colourOf(c.value), c.colour);
    }
}

// ---- Colour dialog ----

class PickColour : public ::testing::TestWithParam<BezelGroup> {};

TEST_P(PickColour, OpensOnTheGroupsColourAndTakesTheChosenOne)
{
    const BezelGroup group = GetParam();
    ColourPrompts prompts;
    prompts.colours.push_back(0xC0FFEE);
    BezelSettings s;
    s.colour(group) = {0x10, 0x20, 0x30};
    const BezelSettings before = s;

    EXPECT_TRUE(s.PickColour(group, prompts));
    // {0x10, 0x20, 0x30} opens the dialog as 0x302010, since red is the low byte; the answer
    // 0xC0FFEE is unpacked the same way.
    EXPECT_EQ(prompts.openedWith, std::vector<std::uint32_t>{0x302010});
    EXPECT_EQ(s.colour(group), (BezelColour{0xEE, 0xFF, 0xC0}));
    const BezelGroup other = group == BezelGroup::Operational ? BezelGroup::Disabled : BezelGroup::Operational;
    EXPECT_EQ(s.colour(other), before.colour(other));
    // Picking a colour doesn't clear No Change; that flag is still at its default of true here.
    EXPECT_EQ(s.noChange(group), before.noChange(group));
}

TEST_P(PickColour, CancellingChangesNothing)
{
    const BezelGroup group = GetParam();
    ColourPrompts prompts;
    prompts.colours.push_back(std::nullopt);
    BezelSettings s;
    // Clears both flags, whose default is true, so a cancel that set one again would be seen at
    // the end.
    s.OperationalNoChangeClicked(false);
    s.DisabledNoChangeClicked(false);
    s.colour(group) = {0x10, 0x20, 0x30};
    const BezelSettings before = s;

    EXPECT_FALSE(s.PickColour(group, prompts));
    // Shows that the false result came from a cancelled dialog and not from one that never opened.
    ASSERT_EQ(prompts.openedWith.size(), 1u);
    EXPECT_EQ(s.operationalColour, before.operationalColour);
    EXPECT_EQ(s.disabledColour, before.disabledColour);
    EXPECT_FALSE(s.operationalNoChange);
    EXPECT_FALSE(s.disabledNoChange);
}

// PrintToString goes through the PrintTo for BezelGroup above, so the tests end in Operational and
// Disabled. The printed text must therefore stay valid as a test name.
INSTANTIATE_TEST_SUITE_P(Groups, PickColour, ::testing::Values(BezelGroup::Operational, BezelGroup::Disabled),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

} // namespace
} // namespace cw
