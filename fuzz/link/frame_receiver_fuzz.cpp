// Frame receiver on arbitrary byte streams: it never reads or writes outside its buffer, every frame
// it reports has a consistent length and a good CRC, and after any stream a well-formed frame still
// gets through.
#include "vlplink/codec/crc16.h"
#include "vlplink/codec/frame.h"
#include "vlplink/codec/frame_receiver.h"

#include <cstdlib>
#include <cstring>

using vlp::FrameReceiver;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

FrameReceiver::Event FeedChecked(FrameReceiver& receiver, uint8_t byte)
{
    const FrameReceiver::Event event = receiver.Feed(byte);
    if (event == FrameReceiver::Event::Frame || event == FrameReceiver::Event::BadCrc) {
        const int length = receiver.DataLength();
        Require(length <= vlp::kMaxReplyData && receiver.Expected() == length + 5);
        const uint16_t crc = vlp::Crc16::Of(receiver.Frame() + 1, static_cast<size_t>(length) + 2);
        const bool good = receiver.Frame()[length + 3] == (crc & 0xFF) && receiver.Frame()[length + 4] == (crc >> 8);
        Require(good == (event == FrameReceiver::Event::Frame));
    }
    return event;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FrameReceiver receiver;
    for (size_t i = 0; i < size; ++i)
        FeedChecked(receiver, data[i]);
    // A zero byte ends any pending escape; then a frame of the first bytes of the input must arrive.
    FeedChecked(receiver, 0x00);
    const int length = static_cast<int>(size < 40 ? size : 40);
    const auto frame = vlp::BuildFrame(0x80, data, length);
    FrameReceiver::Event last = FrameReceiver::Event::None;
    for (uint8_t byte : frame)
        if (const auto event = FeedChecked(receiver, byte); event != FrameReceiver::Event::None)
            last = event;  // a CRC byte 0x7F completes the frame before its doubling byte arrives
    Require(last == FrameReceiver::Event::Frame && receiver.DataLength() == length);
    Require(length == 0 || std::memcmp(receiver.Data(), data, static_cast<size_t>(length)) == 0);
    return 0;
}
