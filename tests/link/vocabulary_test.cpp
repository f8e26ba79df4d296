// The link's shared vocabulary: the command builders and reply rules of vlplink/protocol.h, and the
// meanings of the result codes that the library names in vlplink.h.
#include "vlplink/protocol.h"
#include "vlplink/vlplink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vlp::protocol;

// The builders return arrays whose size is part of the type. As vectors they fit into one table,
// and a comparison checks the length along with the bytes.
template <size_t N>
std::vector<uint8_t> Bytes(const std::array<uint8_t, N>& command)
{
    return {command.begin(), command.end()};
}

// The two reads order their numbers differently: a memory read puts the high byte of the address
// first, a bulk read puts the low byte of address and length first. 0xA1B2C3D4 becomes A1 B2 C3 D4
// in the one and D4 C3 B2 A1 in the other.
TEST(Protocol, BuildersPutTheirArgumentsInTheDevicesByteOrder)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> built;
        std::vector<uint8_t> expected;
    };
    // The "every byte" cases use numbers whose four bytes all differ, so any swapped or dropped
    // byte shows. An address such as 0x00B00000 alone would hide a swap of its two zero bytes.
    const Case cases[] = {
        {"memory read, slot A", Bytes(MemoryRead(0x01300780)), {0x30, 0x05, 0x15, 0x01, 0x01, 0x30, 0x07, 0x80}},
        {"memory read, other slot", Bytes(MemoryRead(0x00B00000)), {0x30, 0x05, 0x15, 0x01, 0x00, 0xB0, 0x00, 0x00}},
        {"memory read, every byte", Bytes(MemoryRead(0xA1B2C3D4)), {0x30, 0x05, 0x15, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}},
        {"bulk read", Bytes(BulkRead(0x01300010, 0x00000200)),
         {0x30, 0x05, 0x78, 0x10, 0x00, 0x30, 0x01, 0x00, 0x02, 0x00, 0x00}},
        {"bulk read, every byte", Bytes(BulkRead(0xA1B2C3D4, 0x11223344)),
         {0x30, 0x05, 0x78, 0xD4, 0xC3, 0xB2, 0xA1, 0x44, 0x33, 0x22, 0x11}},
        {"program a card", Bytes(Program(kProgramCard)), {0x0B, 0x11}},
        {"program a loader image", Bytes(Program(kProgramLoader)), {0x0B, 0x03}},
        {"firmware version read", Bytes(kFirmwareVersionRead), {0x30, 0x05, 0x15, 0x01, 0x0F, 0xFE, 0x64}},
        {"SYNC", Bytes(kSyncCommand), {0x11}},
        {"identity", Bytes(kIdentityQuery), {0x30, 0x05, 0x44}},
        {"MEM DATA", Bytes(kMemDataQuery), {0x30, 0x05, 0x08, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
}

// Both the leading bytes and the length must fit. Without a fourth argument the length has to be
// that of the pattern itself; with one, the pattern is only a prefix and the fourth argument is
// the full length.
TEST(Protocol, CommandsAreRecognisedByTheirBytesAndLength)
{
    // Supplies both the bytes and the full length of 8 for the prefix cases: all 8 bytes match,
    // while the first 4 alone are refused although they equal the prefix.
    const std::array<uint8_t, 8> read = MemoryRead(0x01300000);
    struct Case {
        const char* name;
        bool recognised;
        bool expected;
    };
    // The table stores the outcome of the call and not the pointers given to it. The temporary
    // two-byte array lives only until the table is initialised, so moving the call into the loop
    // below would leave a dangling pointer.
    const Case cases[] = {
        {"SYNC", IsCommand(kSyncCommand, kSyncCommand.data(), 1), true},
        {"SYNC with a byte more", IsCommand(kSyncCommand, std::array<uint8_t, 2>{0x11, 0x00}.data(), 2), false},
        {"another one-byte command", IsCommand(kSyncCommand, kPollCommand.data(), 1), false},
        {"memory read by its prefix", IsCommand(kMemoryReadPrefix, read.data(), read.size(), read.size()), true},
        {"the prefix alone", IsCommand(kMemoryReadPrefix, read.data(), 4, read.size()), false},
        {"identity is not MEM DATA", IsCommand(kMemDataQuery, kIdentityQuery.data(), kIdentityQuery.size()), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.recognised, c.expected) << c.name;
}

// Tries all 256 codes, so the gap at 0xF1 and the end of the range at 0xFB are both covered: 0xFB
// is accepted, 0xFC is not.
TEST(Protocol, AcceptedRepliesAreF0AndF2ToFB)
{
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
    // end.
    for (int code = 0; code <= 0xFF; ++code) {
        const bool expected = code == 0xF0 || (code >= 0xF2 && code <= 0xFB);
        EXPECT_EQ(IsAcceptedReply(static_cast<uint8_t>(code)), expected) << "code " << code;
    }
}

// The result shares the record's two address bytes, low byte first: 0x102 is stored as 0x02, 0x01.
// Code that still needs the address must read it before the result is set.
TEST(Protocol, ResultWordIsLittleEndianInTheAddressBytes)
{
    for (const uint16_t result : {uint16_t{0}, uint16_t{1}, uint16_t{0xF1}, uint16_t{0x102}, uint16_t{0x200},
                                  uint16_t{0xABCD}}) {
        VlpRecord record;
        // The record starts out uninitialised; the fill gives it known bytes, so a write that
        // strays into length can be noticed.
        std::memset(&record, 0xCC, sizeof record);
        SetResultWord(record, result);
        EXPECT_EQ(record.address[0], result & 0xFF);
        EXPECT_EQ(record.address[1], result >> 8);
        EXPECT_EQ(ResultWord(record), result);
        EXPECT_EQ(record.length, 0xCC) << "only the result word is written";
    }
}

// One text stands for many codes: a plain code such as 3 or 0xF1, and the moved ones from
// VLP_RESULT_REFUSED_BASE to that base plus 2.
constexpr const char* kRefused = "the device refused the command with this reply code";

// A number means something only together with its set. VLP_RESULT_REPLY has a text among the
// command codes and none among the download codes, so a caller must pass the set of the function
// that returned the code.
TEST(CodeText, EachSetNamesItsOwnCodes)
{
    struct Case {
        int32_t set;
        int32_t code;
        const char* text;  // null: the set does not name the code
    };
    // The null rows mark the edges: base plus 3 is past the last moved code, one above
    // VLP_RESULT_TOO_LONG is unknown, and the sets 4 and -1 name nothing, even for a code that is
    // known elsewhere.
    const Case cases[] = {
        {VLP_CODES_COMMAND, VLP_RESULT_NO_PORT, "no port is open"},
        {VLP_CODES_COMMAND, VLP_RESULT_REPLY, "the reply was accepted"},
        {VLP_CODES_COMMAND, VLP_RESULT_NO_REPLY, "no reply came"},
        {VLP_CODES_COMMAND, 3, kRefused},
        {VLP_CODES_COMMAND, 0xF1, kRefused},
        {VLP_CODES_COMMAND, 0xFF, kRefused},
        {VLP_CODES_COMMAND, VLP_RESULT_REFUSED_BASE, kRefused},
        {VLP_CODES_COMMAND, VLP_RESULT_REFUSED_BASE + 2, kRefused},
        {VLP_CODES_COMMAND, VLP_RESULT_REFUSED_BASE + 3, nullptr},
        {VLP_CODES_COMMAND, VLP_RESULT_TOO_LONG, "more than 249 data bytes: nothing was sent"},
        {VLP_CODES_COMMAND, VLP_RESULT_TOO_LONG + 1, nullptr},
        {VLP_CODES_COMMAND, VLP_DOWNLOAD_DONE, nullptr},
        {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_DONE, "download finished"},
        {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_FILE_NOT_OPENED, "the file failed to open"},
        {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_NO_SYNC, "the SYNC was not answered with 0xF0"},
        {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_CLOSE_REFUSED, "the closing command 0x16 was refused"},
        {VLP_CODES_DOWNLOAD, 0x100007, nullptr},
        {VLP_CODES_DOWNLOAD, 0x100017, nullptr},
        {VLP_CODES_DOWNLOAD, VLP_RESULT_REPLY, nullptr},
        {VLP_CODES_BULK, VLP_BULK_SHORT, "not every byte asked for arrived in time"},
        {VLP_CODES_BULK, VLP_BULK_DONE, "every byte asked for arrived"},
        {VLP_CODES_BULK, VLP_BULK_NO_SYNC, "the SYNC was not answered with 0xF0"},
        {VLP_CODES_BULK, VLP_DOWNLOAD_DONE, nullptr},
        {VLP_CODES_PHASE, VLP_PHASE_IDLE, "idle"},
        {VLP_CODES_PHASE, VLP_PHASE_LOADER, "sending the loader"},  // the value of "the file failed to open"
        {VLP_CODES_PHASE, VLP_PHASE_BLOCKS, "sending the firmware blocks"},
        {VLP_CODES_PHASE, 0x100007, nullptr},
        {4, VLP_DOWNLOAD_DONE, nullptr},
        {-1, VLP_RESULT_NO_PORT, nullptr},
    };
    for (const Case& c : cases) {
        // The expected null is checked apart from the texts, so a code that wrongly gains a
        // meaning is reported with its set and number. The set goes into the message before
        // std::hex and stays decimal.
        const char* text = VLPCodeText(c.set, c.code);
        if (!c.text)
            EXPECT_EQ(text, nullptr) << "set " << c.set << ", code 0x" << std::hex << c.code;
        else
            EXPECT_STREQ(text, c.text) << "set " << c.set << ", code 0x" << std::hex << c.code;
    }
}

// Every code vlplink.h names has a meaning of its own within its set.
TEST(CodeText, EveryNamedCodeHasADistinctText)
{
    struct Set {
        int32_t set;
        std::vector<int32_t> codes;
    };
    // The lists are kept by hand: a code newly named in the header is tested only once it is added
    // here. The refusals appear through their base alone, since the codes in that range share one
    // text and would fail as duplicates.
    const Set sets[] = {
        {VLP_CODES_COMMAND, {VLP_RESULT_NO_PORT, VLP_RESULT_REPLY, VLP_RESULT_NO_REPLY, VLP_RESULT_REFUSED_BASE,
                             VLP_RESULT_TOO_LONG}},
        {VLP_CODES_DOWNLOAD,
         {VLP_DOWNLOAD_DONE, VLP_DOWNLOAD_FILE_NOT_OPENED, VLP_DOWNLOAD_FILE_NOT_READ, VLP_DOWNLOAD_NOT_AN_IMAGE,
          VLP_DOWNLOAD_PORT_NOT_OPENED, VLP_DOWNLOAD_NO_SYNC, VLP_DOWNLOAD_TYPE_TOO_HIGH, VLP_DOWNLOAD_FAILED,
          VLP_DOWNLOAD_PROGRAM_REFUSED, VLP_DOWNLOAD_BLOCK_REFUSED, VLP_DOWNLOAD_CLOSE_REFUSED,
          VLP_DOWNLOAD_RESET_REFUSED, VLP_DOWNLOAD_FLASH_TOO_OLD, VLP_DOWNLOAD_NO_FAST_POLL}},
        {VLP_CODES_BULK, {VLP_BULK_SHORT, VLP_BULK_DONE, VLP_BULK_PORT_NOT_OPENED, VLP_BULK_NO_SYNC}},
        {VLP_CODES_PHASE, {VLP_PHASE_IDLE, VLP_PHASE_LOADER, VLP_PHASE_STARTED, VLP_PHASE_REOPEN, VLP_PHASE_HEADER,
                           VLP_PHASE_BLOCKS, VLP_PHASE_FILE_START}},
    };
    // The collection of texts starts empty for each set, so two sets may use the same wording, as
    // the command and bulk sets are free to do.
    for (const Set& s : sets) {
        std::set<std::string> texts;
        for (const int32_t code : s.codes) {
            const char* text = VLPCodeText(s.set, code);
            // This has to be an ASSERT: the next step builds a std::string from the pointer, which
            // is undefined for null. Stored as strings, the texts are compared by content and not
            // by address, and insert reports false for a repeated one.
            ASSERT_NE(text, nullptr) << "set " << s.set << ", code 0x" << std::hex << code;
            EXPECT_TRUE(texts.insert(text).second) << "set " << s.set << ": \"" << text << "\" twice";
        }
    }
}

} // namespace
