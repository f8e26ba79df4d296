/*
 * Checks the CRC, the frame builder and the frame receiver against each other and against fixed
 * bytes. Plain() lays out a frame without doubling and Frame() gives what the builder sends, so
 * the difference between the two is the stuffing. Feed() pushes a byte stream through a receiver
 * and collects its events, after which the tests look at the data left in the receiver's buffer.
 */
#include "support/block_builder.h"
#include "vlplink/codec/crc16.h"
#include "vlplink/codec/frame.h"
#include "vlplink/codec/frame_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vlp;
using Bytes = std::vector<uint8_t>;
using cw::test::Concat;

namespace {

Bytes Frame(uint8_t address, const Bytes& data) { return BuildFrame(address, data.data(), static_cast<int>(data.size())); }

// Unstuffed frame with the CRC computed here, independent of the builder.
Bytes Plain(uint8_t address, const Bytes& data)
{
    Bytes frame{0x7F, address, static_cast<uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    // The CRC covers address, length and data but not the 0x7F start byte, hence the + 1 and - 1.
    // It is appended low byte first.
    const uint16_t crc = Crc16::Of(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// Bitwise reference, so the table-driven form is checked against the definition, not itself.
uint16_t BitwiseCrc(const Bytes& bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        // The byte enters at the top of the register because the CRC shifts left, highest bit
        // first.
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Events of feeding every byte, the good and bad frames in order.
std::vector<FrameReceiver::Event> Feed(FrameReceiver& receiver, const Bytes& bytes)
{
    std::vector<FrameReceiver::Event> events;
    for (uint8_t b : bytes)
        if (const auto event = receiver.Feed(b); event != FrameReceiver::Event::None)
            events.push_back(event);
    return events;
}

} // namespace

TEST(Crc16, CheckValueTableAndBitwiseAgree)
{
    const std::string digits = "123456789";
    EXPECT_EQ(Crc16::Of(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xAEE7);
    // Entry 1 is 0x0100 shifted eight times: the seventh shift gives 0x8000 and the eighth drops
    // that bit and leaves 0x8005. Entry 2 gets there one shift earlier, and its last shift gives
    // 0x000A ^ 0x8005 = 0x800F. Entry 3 is the XOR of the two, 0x000A.
    EXPECT_EQ(Crc16Table()[1], 0x8005u);
    EXPECT_EQ(Crc16Table()[2], 0x800Fu);
    EXPECT_EQ(Crc16Table()[3], 0x000Au);
    Bytes sample;
    for (int i = 0; i < 300; ++i) {
        // As 37 is odd, the values run through all 256 bytes before they repeat, so the 300
        // prefixes reach the whole table.
        sample.push_back(static_cast<uint8_t>(i * 37 + 11));
        ASSERT_EQ(Crc16::Of(sample.data(), sample.size()), BitwiseCrc(sample)) << "length " << sample.size();
    }
}

TEST(Crc16, ResetStartsOver)
{
    Crc16 crc;
    crc.Add(0x55);
    crc.Reset();
    crc.Add({0x80});
    crc.Add(0x01);
    crc.Add(0x11);
    // The same three bytes as in the SYNC frame of the next test, so a trace of the 0x55 would
    // change its known CRC 65 82.
    EXPECT_EQ(crc.Low(), 0x65);
    EXPECT_EQ(crc.High(), 0x82);
}

TEST(FrameBuilder, SyncFrameToAddressZeroWithSequenceBit)
{
    EXPECT_EQ(Frame(0x80, {0x11}), (Bytes{0x7F, 0x80, 0x01, 0x11, 0x65, 0x82}));
}

TEST(FrameBuilder, DoublesEvery7FAfterTheStartIncludingCrcBytes)
{
    EXPECT_EQ(Frame(0x00, {0x7F, 0x01}), StuffFrame(Plain(0x00, {0x7F, 0x01}).data(), 7));
    EXPECT_EQ(Frame(0x00, {0x7F, 0x01})[3], 0x7F);
    EXPECT_EQ(Frame(0x00, {0x7F, 0x01})[4], 0x7F);
    // Seven plain bytes plus one for the doubled data byte: neither CRC byte of this payload is
    // 0x7F.
    EXPECT_EQ(Frame(0x00, {0x7F, 0x01}).size(), 8u);
    // Find payloads whose CRC low or high byte is 0x7F and check that byte goes out twice.
    for (int crcByte = 0; crcByte < 2; ++crcByte) {
        Bytes data;
        for (uint32_t v = 0; v < 0x10000; ++v) {
            data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
            const Bytes plain = Plain(0x00, data);
            // Only the CRC byte under test may be 0x7F; the two data bytes and the other CRC byte
            // (index 6 when crcByte is 0, index 5 when it is 1) must not be. The stuffed frame is
            // then exactly one byte longer, and the pair starts at the same index as in the plain
            // frame.
            if (plain[5 + crcByte] == 0x7F && plain[3] != 0x7F && plain[4] != 0x7F && plain[5 + 1 - crcByte] != 0x7F)
                break;
        }
        const Bytes plain = Plain(0x00, data);
        const Bytes stuffed = Frame(0x00, data);
        ASSERT_EQ(stuffed.size(), plain.size() + 1) << "CRC byte " << crcByte;
        EXPECT_EQ(stuffed[5 + crcByte], 0x7F);
        EXPECT_EQ(stuffed[6 + crcByte], 0x7F);
    }
}

TEST(FrameBuilder, LargestCommandAllStartBytesFitsTheWorstCase)
{
    const Bytes data(kMaxCommandData, 0x7F);
    uint8_t out[kMaxStuffedFrame];
    const size_t length = BuildFrame(0x00, data.data(), kMaxCommandData, out);
    const Bytes plain = Plain(0x00, data);
    // Counting starts after the first byte, because the start byte is the one 0x7F that goes out
    // single.
    const size_t doubled = static_cast<size_t>(std::count(plain.begin() + 1, plain.end(), 0x7F));
    EXPECT_EQ(length, plain.size() + doubled);
    EXPECT_LE(length, kMaxStuffedFrame);
}

TEST(FrameReceiver, RoundTripsStuffedFramesOfEveryLength)
{
    // One receiver takes all the frames, so anything a frame leaves behind would spoil the next,
    // longer one.
    FrameReceiver receiver;
    for (int length = 0; length <= kMaxReplyData; ++length) {
        Bytes data(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 3 == 0 ? 0x7F : i);
        // The 5 bytes around the data are start, address, length and the two CRC bytes. At length
        // 127 the length byte is itself 0x7F and is doubled too.
        const Bytes wire = StuffFrame(Plain(0x80, data).data(), static_cast<size_t>(length) + 5);
        ASSERT_EQ(Feed(receiver, wire), std::vector{FrameReceiver::Event::Frame}) << "length " << length;
        ASSERT_EQ(receiver.DataLength(), length);
        ASSERT_EQ(Bytes(receiver.Data(), receiver.Data() + length), data);
        ASSERT_EQ(receiver.Expected(), length + 5);
    }
}

TEST(FrameReceiver, EdgeCases)
{
    using E = FrameReceiver::Event;
    const Bytes good = Frame(0x80, {0xF0, 0x01});
    Bytes badCrc = Frame(0x80, {0xF0, 0x02});
    // One flipped bit in the last CRC byte; address, length and data stay intact, so the buffer
    // can still be compared with them.
    badCrc[badCrc.size() - 1] ^= 0x01;
    // Announces 251 data bytes but brings only eight. The receiver must not wait for the rest, or
    // it would swallow the good frame that follows.
    const Bytes tooLong = {0x7F, 0x00, 251, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<E> events;
        Bytes lastData;  // data of the frame left in the buffer
    };
    const Case cases[] = {
        {"garbage before the start is ignored", Concat({{0x00, 0x55, 0xF0}, good}), {E::Frame}, {0xF0, 0x01}},
        {"a new start inside a frame abandons it", Concat({{0x7F, 0x80, 0x05, 0xF0}, good}), {E::Frame}, {0xF0, 0x01}},
        {"bad CRC is reported and kept", badCrc, {E::BadCrc}, {0xF0, 0x02}},
        {"length above 250 is dropped, the next frame is taken", Concat({tooLong, good}), {E::TooLong, E::Frame},
         {0xF0, 0x01}},
        {"bytes between frames are ignored", Concat({good, {0x01, 0x02, 0x03}, good}), {E::Frame, E::Frame},
         {0xF0, 0x01}},
        {"doubled 0x7F is one data byte", Frame(0x00, {0x7F, 0x7F, 0x7F}), {E::Frame}, {0x7F, 0x7F, 0x7F}},
    };
    for (const Case& c : cases) {
        FrameReceiver receiver;
        EXPECT_EQ(Feed(receiver, c.stream), c.events) << c.name;
        EXPECT_EQ(Bytes(receiver.Data(), receiver.Data() + receiver.DataLength()), c.lastData) << c.name;
    }
}

TEST(FrameReceiver, FrameEndingIn7FIsHandledOnceAndTheNextFrameStillArrives)
{
    // Find a reply whose last (CRC high) byte is 0x7F, so its doubling byte follows the end.
    Bytes data;
    // The loop has no upper limit and relies on some payload giving a CRC with the high byte 0x7F.
    for (uint32_t v = 0;; ++v) {
        data = {0xF0, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        const Bytes plain = Plain(0x00, data);
        if (plain.back() == 0x7F)
            break;
    }
    // Three 0x7F meet here: the last CRC byte, its double and the start of the second frame.
    // Taking the last two for a doubled data byte would lose the second frame.
    const Bytes stream = Concat({Frame(0x00, data), Frame(0x80, {0xF0})});
    FrameReceiver receiver;
    EXPECT_EQ(Feed(receiver, stream), (std::vector{FrameReceiver::Event::Frame, FrameReceiver::Event::Frame}));
    // Only the second frame has address 0x80, so this shows that the buffer holds that one and not
    // the first.
    EXPECT_EQ(receiver.Frame()[1], 0x80);
}

TEST(FrameReceiver, DroppedLongFrameLeavesNoLengthBehind)
{
    FrameReceiver receiver;
    Feed(receiver, {0x7F, 0x00, 0xFF, 0x01, 0x02});
    // The refused length 0xFF must not stay behind as an expected size of 255 + 5 bytes.
    EXPECT_EQ(receiver.Expected(), 0);
}
