// The packet receiver: frames rebuilt by the codec, matched against the sequence bit, handed to the
// waiting transaction.
#include "vlplink/codec/frame_receiver.h"
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/reply_slot.h"
#include "vlplink/vlplink.h"

#include <cstring>
#include <mutex>

namespace vlp {

namespace {

// The receive thread is the only writer. The mutex lets the caller's thread take consistent copies
// of the last frame and of the reply while a late frame may be arriving; it is never held long.
std::mutex receiverMutex;
FrameReceiver receiver;
uint8_t replyData[kMaxReplyData + 1];  // data of the last accepted reply and a terminating zero
int replyLength = 0;

void Accept()
{
    const int length = receiver.DataLength();
    std::memcpy(replyData, receiver.Data(), static_cast<size_t>(length));
    replyData[length] = 0;
    replyLength = length;
    ReplyFlag().store(true, std::memory_order_release);
}

} // namespace

std::atomic<uint8_t>& SequenceBit()
{
    static std::atomic<uint8_t> bit{0};
    return bit;
}

std::atomic<bool>& ReplyFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

void FeedReceiver(uint8_t byte)
{
    std::lock_guard lock(receiverMutex);
    if (receiver.Feed(byte) != FrameReceiver::Event::Frame)
        return;
    MonitorLogReceived(receiver.Frame(), static_cast<size_t>(receiver.Expected()));
    const uint8_t sequence = SequenceBit().load();
    if ((receiver.Frame()[1] & kSequenceBit) != sequence)
        return;  // a late or repeated reply; the transaction re-sends after its timeout
    SequenceBit().store(sequence ^ kSequenceBit);
    Accept();
}

int CopyReply(uint8_t* out)
{
    std::lock_guard lock(receiverMutex);
    std::memcpy(out, replyData, static_cast<size_t>(replyLength) + 1);
    return replyLength;
}

} // namespace vlp

extern "C" VLP_API VlpRecord* GetLastRxPacket(VlpRecord* record)
{
    if (!record)
        return record;
    std::lock_guard lock(vlp::receiverMutex);
    const int expected = vlp::receiver.Expected();
    record->length = static_cast<uint8_t>(expected);
    std::memcpy(record->data, vlp::receiver.Frame(), static_cast<size_t>(expected));
    return record;
}
