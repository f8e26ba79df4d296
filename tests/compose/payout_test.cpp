/*
 * Exercises the payout device table from its start values through the on-screen lists and the edit
 * dialog to the saved options file. Entry 0 of the table is the validator and entries 1 to 8
 * belong to the payout channels with the same numbers. The lists and the dialog read that table
 * together with a dataset, whose faces decide which channels get a row. Drawing the lists also
 * writes to the table, and a refused dialog Apply can leave some fields already stored, so the
 * tests check the table as well as the returned values. Saving and loading carry entries 0 to 7.
 */
#include "compose/cctalk_keys.h"
#include "compose/payout_devices.h"
#include "compose/payout_dialog.h"
#include "compose/payout_options_file.h"
#include "compose/dataset_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace cw {
namespace {

using Cells = std::vector<std::string>;

TEST(PayoutTable, StartValues)
{
    // The two keys passed in are copied into entries 0 to 8, so one pair of settings serves the
    // validator and the payout devices alike.
    const PayoutDeviceTable table = PayoutStartValues({"112233", "00112233445566AA"});
    EXPECT_EQ(table[0], (PayoutDevice{40, true, "112233", "16 bit", "None", "00112233445566AA"}));
    // Payout addresses follow the channel number plus two: channel 1 gets address 3 and channel 8
    // gets 10. The cast is needed because brace initialisation rejects narrowing an int to a byte.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(table[k], (PayoutDevice{static_cast<std::uint8_t>(k + 2), false, "112233", "8 bit", "Level 1",
                                          "00112233445566AA"}))
            << k;
    for (int k = 9; k <= 16; ++k)
        EXPECT_EQ(table[k], PayoutDevice{}) << k;
    // Called without arguments, the function falls back to the built-in keys, the same pair the
    // settings test below expects when nothing is configured.
    EXPECT_EQ(PayoutStartValues()[3].key, "480731");
    EXPECT_EQ(PayoutStartValues()[3].desKey, "3A3B8FEECF3F5617");
}

TEST(KeySettings, OnlyWellFormedSettingsReplaceTheDefaults)
{
    // A null pointer means the variable is not set and counts as no refusal, while an empty value
    // is set but malformed and is refused. Lower-case hexadecimal is accepted and comes back in
    // upper case.
    const struct {
        const char* bnv;
        const char* des;
        CcTalkKeys keys;
        std::size_t refused;
    } cases[] = {
        {nullptr, nullptr, {"480731", "3A3B8FEECF3F5617"}, 0},
        {"123456", "0011223344556677", {"123456", "0011223344556677"}, 0},
        {nullptr, "abcdef0123456789", {"480731", "ABCDEF0123456789"}, 0},
        {"12345", nullptr, {"480731", "3A3B8FEECF3F5617"}, 1},
        {"12345a", "0011", {"480731", "3A3B8FEECF3F5617"}, 2},
        {"", "0011223344556677G", {"480731", "3A3B8FEECF3F5617"}, 2},
    };
    for (const auto& c : cases) {
        // The lookup uses at(), which throws for an unknown name, so the test also fails if the
        // reader asks for a variable other than these two.
        const std::map<std::string, const char*> environment = {{kBnvKeyVariable, c.bnv}, {kDesKeyVariable, c.des}};
        const CcTalkKeySettings settings =
            ReadCcTalkKeySettings([&](const char* name) { return environment.at(name); });
        EXPECT_EQ(settings.keys.bnvKey, c.keys.bnvKey);
        EXPECT_EQ(settings.keys.desKey, c.keys.desKey);
        ASSERT_EQ(settings.refused.size(), c.refused);
        for (const std::string& message : settings.refused) {
            EXPECT_NE(message.find("CARDWRIGHT_"), std::string::npos);
            for (const char* value : {c.bnv, c.des}) {
                // Null cannot be searched for, and an empty needle is found at position 0 of any
                // string, so both are skipped before the check that the message does not leak the
                // value.
                if (value && *value) {
                    EXPECT_EQ(message.find(value), std::string::npos) << "the message never holds the value";
                }
            }
        }
    }
}

TEST(PayoutLists, ValidatorRow)
{
    // The cells are not a plain copy of the entry. Encryption forces the checksum column to "16
    // bit" even though "8 bit" is stored, a key that is not in use shows as a dash, and both
    // "None" and "Disabled" read as Disabled.
    const struct {
        PayoutDevice validator;
        Cells cells;
    } cases[] = {
        {{40, true, "480731", "8 bit", "None", "3A3B8FEECF3F5617"},
         {"40", "Enabled", "480731", "16 bit", "Disabled", "-"}},
        {{41, false, "480731", "8 bit", "DES", "0011223344556677"},
         {"41", "Disabled", "-", "8 bit", "Enabled", "0011223344556677"}},
        {{0, false, "", "", "Disabled", "0011223344556677"}, {"0", "Disabled", "-", "", "Disabled", "-"}},
    };
    const DatasetModel dataset = test::DatasetWithFaces({1});
    for (const auto& c : cases) {
        // Each case starts from a new table because ShowPayoutOptions changes the table it is
        // given.
        PayoutDeviceTable table = PayoutStartValues();
        table[0] = c.validator;
        EXPECT_EQ(ShowPayoutOptions(table, dataset).validator.cells, c.cells);
    }
}

TEST(PayoutLists, OneRowPerChannelWithFacesAndTheOthersLoseTheirAddress)
{
    // Entry 2 is encrypted with a stored 8 bit checksum, and entry 4 has faces but address 0.
    // Together with the untouched entry 1 they cover the three forms a payout row can take.
    PayoutDeviceTable table = PayoutStartValues();
    table[2] = {4, true, "111111", "8 bit", "DES", "0011223344556677"};
    table[4].address = 0;
    table[4].security = "CMF 1-2";
    const PayoutLists lists = ShowPayoutOptions(table, test::DatasetWithFaces({1, 2, 4}));
    // Faces exist on channels 1, 2 and 4, hence three rows. This must be an ASSERT because the
    // lines below index into the rows.
    ASSERT_EQ(lists.payouts.size(), 3u);
    EXPECT_EQ(lists.payouts[0].entry, 1);
    EXPECT_EQ(lists.payouts[0].cells, (Cells{"EUR 5", "3", "Disabled", "-", "8 bit", "Level 1", "-"}));
    EXPECT_EQ(lists.payouts[1].cells, (Cells{"EUR 10", "4", "Enabled", "111111", "16 bit", "DES", "0011223344556677"}));
    // The entry number is the table index, not the row position: row 2 refers to entry 4 because
    // channel 3 has no faces and is left out.
    EXPECT_EQ(lists.payouts[2].entry, 4);
    EXPECT_EQ(lists.payouts[2].cells, (Cells{"EUR 20", "None", "-", "-", "-", "-", "-"}));
    // Drawing the lists has set the address to 0 for entries whose channel has no faces, here 3
    // and 5 to 8. Address 0 is how the table says that there is no device.
    EXPECT_EQ(table[3].address, 0);
    for (int k = 5; k <= 8; ++k)
        EXPECT_EQ(table[k].address, 0) << k;
    EXPECT_EQ(table[1].address, 3);
    EXPECT_EQ(table[2].address, 4);
}

TEST(PayoutLists, ADatasetWithoutFacesHasNoPayoutRows)
{
    PayoutDeviceTable table = PayoutStartValues();
    EXPECT_TRUE(ShowPayoutOptions(table, test::DatasetWithFaces({})).payouts.empty());
    EXPECT_EQ(table[1].address, 0);
    // The validator is not tied to a channel, so its address survives a dataset with no faces at
    // all.
    EXPECT_EQ(table[0].address, 40);
}

TEST(SavedOptionsFile, NameIsTheFirstFiveCharactersMadeSafe)
{
    // The name is cut to five bytes first and then letters, digits, space, hyphen and underscore
    // are kept while the other characters tried here become underscores. Descriptions that agree
    // in their first five characters therefore share one file, as the first two rows show. The
    // explicit length in the row with the zero byte keeps the literal from ending there.
    const struct {
        std::string description;
        const char* name;
    } cases[] = {
        {"EUR 5-200 series 2", "EUR 5.cop"},
        {"EUR 5-500 series 3", "EUR 5.cop"},
        {"GB_p-10", "GB_p-.cop"},
        {"../../etc/passwd", "_____.cop"},
        {"a/b\\c", "a_b_c.cop"},
        {"\xE9t\xE9 1", "_t_ 1.cop"},
        {std::string("ab\0cd", 5), "ab_cd.cop"},
        {"US", "US.cop"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedOptionsFileName(c.description), c.name) << c.description;
    // The slashes and dots of the description are replaced before the path is joined, so the file
    // stays directly inside the data folder.
    EXPECT_EQ(SavedOptionsPath("/data/CardwrightData", "../x/y").parent_path(), "/data/CardwrightData");
}

TEST(SavedOptionsFile, RecordLayout)
{
    PayoutDeviceTable table;
    table[0] = {40, true, "480731", "16 bit", "DES", "AB"};
    const Bytes bytes = EncodePayoutOptions(table);
    // A record is the address byte, a two-byte flag that is FF FF for true, then key, checksum,
    // security and DES key. Each text has a two-byte length in front, low byte first: 6, 0 and
    // then six characters.
    const Bytes first = {40, 0xFF, 0xFF, 6, 0, '4', '8', '0', '7', '3', '1', 6, 0, '1', '6', ' ', 'b', 'i', 't',
                         3,  0,    'D',  'E', 'S', 2, 0, 'A', 'B'};
    // Eight records are written. The first takes 1 + 2 + 8 + 8 + 5 + 4 = 28 bytes, and the seven
    // empty ones take 11 each: address, flag and four zero lengths.
    ASSERT_EQ(bytes.size(), first.size() + 7 * 11);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin()));
    EXPECT_EQ(Bytes(bytes.begin() + first.size(), bytes.begin() + first.size() + 11), Bytes(11, 0));
}

TEST(SavedOptionsFile, RoundTripKeepsEntriesZeroToSeven)
{
    test::TempFolder folder;
    PayoutDeviceTable saved = PayoutStartValues();
    saved[0].security = "DES";
    saved[5] = {9, true, "654321", "16 bit", "CMF 2-1", "FFEEDDCCBBAA9988"};
    // Entry 9 lies outside the saved range. It gets values here and different ones in the target
    // table, so a restore that reached too far would show.
    saved[9] = {12, true, "1", "2", "3", "4"};
    const auto file = SavedOptionsPath(folder.path(), "EUR 5-200");
    std::string error;
    ASSERT_TRUE(SavePayoutOptions(saved, file, error)) << error;

    PayoutDeviceTable loaded;
    loaded[9] = {1, false, "x", "y", "z", "w"};
    ASSERT_TRUE(LoadSavedOptions(loaded, file, error)) << error;
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(loaded[k], saved[k]) << k;
    EXPECT_EQ(loaded[9], (PayoutDevice{1, false, "x", "y", "z", "w"})) << "entries 8..16 are not restored";
}

// A file that ends early gives what it holds; the rest of entries 0..7 is zero or empty.
TEST(SavedOptionsFile, ShortFileLeavesTheRestEmpty)
{
    PayoutDeviceTable saved;
    saved[0] = {40, true, "480731", "16 bit", "None", "3A3B8FEECF3F5617"};
    saved[1] = {3, true, "123456", "8 bit", "Level 1", "0011223344556677"};
    const Bytes whole = EncodePayoutOptions(saved);
    // This comes to 43 bytes, each text counting its two length bytes. The cases below cut the
    // file just before, at and just after this boundary.
    const std::size_t second = 1 + 2 + 8 + 8 + 6 + 18; // the length of the first record
    const struct {
        std::size_t length;
        PayoutDevice first;
        PayoutDevice second;
    } cases[] = {
        {0, {}, {}},
        {1, {40, false, "", "", "", ""}, {}},
        {2, {40, false, "", "", "", ""}, {}},
        {3, {40, true, "", "", "", ""}, {}},
        {8, {40, true, "", "", "", ""}, {}},
        {11, {40, true, "480731", "", "", ""}, {}},
        {second - 1, {40, true, "480731", "16 bit", "None", ""}, {}},
        {second, saved[0], {}},
        {second + 1, saved[0], {3, false, "", "", "", ""}},
        {whole.size(), saved[0], saved[1]},
    };
    // A field that is cut short counts as missing, not as partial. At length 2 half of the flag is
    // there and it reads as false; at length 8 three of the six key characters are there and the
    // key stays empty.
    for (const auto& c : cases) {
        // Starting from filled entries proves that decoding clears what the file does not supply,
        // while entry 8 keeps its start value because it is not part of the file.
        PayoutDeviceTable table = PayoutStartValues();
        DecodePayoutOptions(std::span(whole).first(c.length), table);
        EXPECT_EQ(table[0], c.first) << c.length;
        EXPECT_EQ(table[1], c.second) << c.length;
        for (int k = 2; k < 8; ++k)
            EXPECT_EQ(table[k], PayoutDevice{}) << c.length;
        EXPECT_EQ(table[8], PayoutStartValues()[8]);
    }
}

TEST(SavedOptionsFile, MissingFileChangesNothing)
{
    test::TempFolder folder;
    PayoutDeviceTable table = PayoutStartValues();
    std::string error;
    EXPECT_FALSE(LoadSavedOptions(table, folder / "EUR 5.cop", error));
    EXPECT_NE(error.find("EUR 5.cop"), std::string::npos) << error;
    EXPECT_EQ(table, PayoutStartValues());
    // A directory with a matching name exists but cannot be read as a file, so a check for
    // existence alone would not be enough to pass this.
    std::filesystem::create_directory(folder / "dir.cop");
    EXPECT_FALSE(LoadSavedOptions(table, folder / "dir.cop", error));
    EXPECT_EQ(table, PayoutStartValues());
}

class PayoutDialogTest : public ::testing::Test {
protected:
    // Each test gets its own fixture object, so edits to the table do not carry over. Channel 3 is
    // left without faces on purpose.
    PayoutDeviceTable table = PayoutStartValues();
    DatasetModel dataset = test::DatasetWithFaces({1, 2, 4});
};

TEST_F(PayoutDialogTest, OpensAValidator)
{
    table[0].security = "DES";
    const PayoutDialog d = PayoutDialog::Open(table, 0, dataset);
    EXPECT_EQ(d.frameCaption, "BNV CC1 Data");
    EXPECT_EQ(d.lblSecurity.text(), "DES");
    // For the validator the security choice is reduced to two items, so a stored "DES" is shown as
    // "Enabled" instead of by its own name.
    EXPECT_EQ(d.securityItems, (std::vector<std::string>{"Disabled", "Enabled"}));
    EXPECT_EQ(d.security.text(), "Enabled");
    EXPECT_TRUE(d.desKey.visible);
    EXPECT_EQ(d.desKey.text(), "3A3B8FEECF3F5617");
    EXPECT_EQ(d.address.text(), "40");
    EXPECT_EQ(d.encryption.text(), "Enabled");
    EXPECT_TRUE(d.key.visible && d.lblKey.visible);
    EXPECT_EQ(d.checksum.text(), "16 bit");
    // While encryption is on the checksum box is locked, because the 16 bit checksum then follows
    // from the encryption choice.
    EXPECT_FALSE(d.checksum.enabled);
    EXPECT_FALSE(d.hopperEnable.visible || d.hopperDisable.visible || d.cover.visible);
}

TEST_F(PayoutDialogTest, OpensAPayoutDevice)
{
    const PayoutDialog d = PayoutDialog::Open(table, 2, dataset);
    EXPECT_EQ(d.frameCaption, "Payout CC1 Data EUR 10");
    EXPECT_EQ(d.lblSecurity.text(), "Security");
    EXPECT_EQ(d.securityItems.size(), 7u);
    EXPECT_EQ(d.security.text(), "Level 1");
    EXPECT_FALSE(d.desKey.visible);
    EXPECT_EQ(d.address.text(), "4");
    EXPECT_EQ(d.encryption.text(), "Disabled");
    EXPECT_FALSE(d.key.visible || d.lblKey.visible);
    EXPECT_EQ(d.checksum.text(), "8 bit");
    EXPECT_TRUE(d.checksum.enabled);
    EXPECT_EQ(d.hopperEnable.checked, true);
    EXPECT_FALSE(d.cover.visible);
}

TEST_F(PayoutDialogTest, DeviceWithoutAddressOpensAsNoHopper)
{
    // Address 0 opens as an empty box with the no-hopper option checked and the cover shown,
    // rather than as the text "0".
    table[3].address = 0;
    const PayoutDialog d = PayoutDialog::Open(table, 3, dataset);
    EXPECT_EQ(d.address.text(), "");
    EXPECT_EQ(d.hopperDisable.checked, true);
    EXPECT_EQ(d.hopperEnable.checked, false);
    EXPECT_TRUE(d.cover.visible);
}

TEST_F(PayoutDialogTest, Reactions)
{
    PayoutDialog d = PayoutDialog::Open(table, 1, dataset);
    d.ChooseEncryption("Enabled");
    EXPECT_EQ(d.checksum.text(), "16 bit");
    EXPECT_FALSE(d.checksum.enabled);
    EXPECT_TRUE(d.key.visible && d.lblKey.visible);
    d.ChooseEncryption("Disabled");
    EXPECT_EQ(d.checksum.text(), "16 bit") << "stays until the user changes it";
    EXPECT_TRUE(d.checksum.enabled);
    EXPECT_FALSE(d.key.visible || d.lblKey.visible);

    for (const auto& [item, shown] : {std::pair{"DES", true}, {"CMF 1-3", false}, {"Enabled", true}, {"None", false}}) {
        d.ChooseSecurity(item);
        EXPECT_EQ(d.desKey.visible, shown) << item;
    }
    // The argument is true for no hopper, which brings up the cover, and false for a hopper that
    // is present.
    d.ChooseHopper(true);
    EXPECT_TRUE(d.cover.visible);
    d.ChooseHopper(false);
    EXPECT_FALSE(d.cover.visible);
}

TEST_F(PayoutDialogTest, ValidatorDesDisabledComesBackDisabled)
{
    table[0].security = "DES";
    PayoutDialog d = PayoutDialog::Open(table, 0, dataset);
    d.ChooseSecurity("Disabled");
    ASSERT_FALSE(d.Apply(table).has_value());
    EXPECT_EQ(table[0].security, "Disabled");
    // Switching DES off keeps the stored key, so the key is still there if DES is enabled again
    // later.
    EXPECT_EQ(table[0].desKey, "3A3B8FEECF3F5617");
    const PayoutDialog again = PayoutDialog::Open(table, 0, dataset);
    EXPECT_EQ(again.security.text(), "Disabled");
    EXPECT_FALSE(again.desKey.visible);
}

TEST_F(PayoutDialogTest, ApplyStoresTheChoices)
{
    PayoutDialog d = PayoutDialog::Open(table, 2, dataset);
    d.address.caption = "200";
    d.ChooseEncryption("Enabled");
    d.key.caption = "000123";
    d.ChooseSecurity("DES");
    d.desKey.caption = "0123456789ABCDEF";
    ASSERT_FALSE(d.Apply(table).has_value());
    // The checksum was never set by hand: 16 bit comes from choosing encryption. The ccTalk key is
    // kept as text, which preserves its leading zeros.
    EXPECT_EQ(table[2], (PayoutDevice{200, true, "000123", "16 bit", "DES", "0123456789ABCDEF"}));
}

TEST_F(PayoutDialogTest, NoHopperStoresAddressZeroAndTheListSaysNone)
{
    PayoutDialog d = PayoutDialog::Open(table, 4, dataset);
    d.ChooseHopper(true);
    ASSERT_FALSE(d.Apply(table).has_value());
    EXPECT_EQ(table[4].address, 0);
    // Entry 4 is the third row because channel 3 has none, and cell 1 is the address column.
    EXPECT_EQ(ShowPayoutOptions(table, dataset).payouts[2].cells[1], "None");
}

// "&Apply" refuses a DES key the card cannot carry, before the checksum and security are stored; a key that
// is not used (security other than DES) is not looked at.
TEST_F(PayoutDialogTest, DesKeyMustBeHexadecimal)
{
    // The check looks at the digits and not at the length, so three digits pass, as do lower-case
    // letters, while a space is refused. For entry 0 "Enabled" is the choice that puts the DES key
    // in use.
    const struct {
        int entry;
        const char* security;
        const char* desKey;
        bool refused;
    } cases[] = {
        {1, "DES", "00112233445566GG", true}, {1, "DES", "0011 22", true},  {0, "Enabled", "xyz", true},
        {1, "DES", "00112233445566ff", false}, {1, "DES", "ABC", false},    {1, "None", "not hex", false},
        {0, "Disabled", "not hex", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.security) + " " + c.desKey);
        PayoutDeviceTable t = PayoutStartValues();
        PayoutDialog d = PayoutDialog::Open(t, c.entry, dataset);
        // With encryption off the checksum box is free, so it can be set to a value that differs
        // from the start value of entry 1 and would show up if it were stored despite the refusal.
        d.ChooseEncryption("Disabled");
        d.checksum.caption = "16 bit";
        d.ChooseSecurity(c.security);
        d.desKey.caption = c.desKey;
        const std::optional<std::string> refusal = d.Apply(t);
        EXPECT_EQ(refusal, c.refused ? std::optional<std::string>("DES key is hexadecimal digits (0-9, A-F)")
                                     : std::nullopt);
        if (c.refused) {
            EXPECT_EQ(t[c.entry].desKey, PayoutStartValues()[c.entry].desKey);
            EXPECT_EQ(t[c.entry].checksum, PayoutStartValues()[c.entry].checksum) << "the rest is unchanged";
        }
    }
}

TEST_F(PayoutDialogTest, KeyMustBeSixDigitsWhenEncrypting)
{
    // With encryption off the key box is not checked and not stored either: a well-formed new key
    // leaves the old one in the table.
    const struct {
        const char* encryption;
        const char* key;
        bool refused;
        const char* stored;
    } cases[] = {
        {"Enabled", "12345", true, "480731"},   {"Enabled", "1234567", true, "480731"},
        {"Enabled", "12a456", true, "480731"},  {"Enabled", "654321", false, "654321"},
        {"Disabled", "654321", false, "480731"}, {"Disabled", "1", false, "480731"},
    };
    for (const auto& c : cases) {
        PayoutDeviceTable t = PayoutStartValues();
        PayoutDialog d = PayoutDialog::Open(t, 1, dataset);
        d.address.caption = "9";
        d.ChooseEncryption(c.encryption);
        d.key.caption = c.key;
        // These later choices are valid in themselves, so their absence from the table after a
        // refusal shows that Apply stopped at the ccTalk key.
        d.ChooseSecurity("DES");
        d.desKey.caption = "1111111111111111";
        const std::optional<std::string> refusal = d.Apply(t);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.key;
        EXPECT_EQ(t[1].key, c.stored) << c.key;
        EXPECT_EQ(t[1].address, 9) << "stored before the key is looked at";
        // Address and encryption flag are written before the key check, so a refused Apply leaves
        // both of them changed. Callers cannot treat a refusal as an untouched entry.
        EXPECT_EQ(t[1].encrypted, std::string(c.encryption) == "Enabled");
        if (c.refused) {
            EXPECT_EQ(*refusal, "ccTalk key is 6 digits");
            EXPECT_EQ(t[1].security, "Level 1") << "the rest is unchanged";
            EXPECT_EQ(t[1].desKey, "3A3B8FEECF3F5617");
        } else {
            EXPECT_EQ(t[1].security, "DES");
            EXPECT_EQ(t[1].desKey, "1111111111111111");
        }
    }
}

} // namespace
} // namespace cw
