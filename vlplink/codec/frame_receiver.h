// Rebuilds VLP frames from a byte stream: de-stuffs doubled 0x7F, treats 0x7F followed by any other
// byte as the start of a new frame, checks the CRC. Shared by the host library and the simulated KP7.
#pragma once

#include <cstdint>

namespace vlp {

class FrameReceiver {
public:
    enum class Event {
        None,     // byte taken, no frame finished
        Frame,    // a frame with a good CRC is complete in Frame()
        BadCrc,   // a frame is complete but its CRC does not match; it stays in Frame()
        TooLong,  // the length byte announced more than kMaxReplyData data bytes; the frame was dropped
    };

    Event Feed(uint8_t byte);

    // The frame being received or the last one completed, de-stuffed, from the start byte.
    const uint8_t* Frame() const { return buffer_; }
    // Total length announced by the frame's length byte (length + 5); 0 until the length byte arrives.
    int Expected() const { return expected_; }
    int DataLength() const { return buffer_[2]; }
    const uint8_t* Data() const { return buffer_ + 3; }

private:
    Event Complete();

    uint8_t buffer_[255] = {};
    int count_ = 0;
    int expected_ = 0;
    bool escapePending_ = false;
    // Between frames (after one completed or was dropped) bytes are ignored until the next start, so
    // stray bytes can never run past the buffer.
    bool inFrame_ = false;
};

} // namespace vlp
