/*
 * Decodes one byte per call, keeping its state between calls: inside a frame a 0x7F is stored at
 * once, and the byte after it decides whether it was data or a new start.
 */
#include "vlplink/codec/frame_receiver.h"

#include "vlplink/codec/crc16.h"
#include "vlplink/codec/frame.h"

namespace vlp {

FrameReceiver::Event FrameReceiver::Feed(uint8_t byte)
{
    if (escapePending_) {
        escapePending_ = false;
        if (byte == kFrameStart)
            return Event::None;  // second half of a doubled 0x7F, already stored (or between frames)
        buffer_[0] = kFrameStart;
        buffer_[1] = byte;
        count_ = 2;
        expected_ = 0;
        inFrame_ = true;
        return Event::None;
    }
    escapePending_ = byte == kFrameStart;
    if (!inFrame_)
        return Event::None;
    buffer_[count_++] = byte;
    if (count_ == 3) {
        // The longest accepted frame, 250 + 5 bytes, exactly fills buffer_.
        if (byte > kMaxReplyData) {
            inFrame_ = false;
            return Event::TooLong;
        }
        expected_ = byte + static_cast<int>(kFrameOverhead);
    }
    if (count_ == expected_)
        return Complete();
    return Event::None;
}

FrameReceiver::Event FrameReceiver::Complete()
{
    inFrame_ = false;
    // With 3 data bytes expected_ is 8: the CRC covers offsets 1 to 5 and is compared with offsets
    // 6 and 7.
    const uint16_t crc = Crc16::Of(buffer_ + 1, static_cast<size_t>(expected_ - 3));
    const bool good = buffer_[expected_ - 2] == (crc & 0xFF) && buffer_[expected_ - 1] == (crc >> 8);
    return good ? Event::Frame : Event::BadCrc;
}

} // namespace vlp
