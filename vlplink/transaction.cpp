// The command transaction: send a frame, wait for the reply with a deadline, re-send, report.
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/protocol.h"
#include "vlplink/reply_slot.h"
#include "vlplink/vlplink.h"

#include <cstring>

namespace vlp {

namespace {

using protocol::SetResultWord;

constexpr int kFilledDataBytes = 200;

// Caller-side state of the one transaction; the caller's thread (or the download thread, which then
// owns the link) is the only one that touches it.
struct Transaction {
    uint8_t frame[kMaxStuffedFrame] = {};
    size_t stuffedLength = 0;
    int dataLength = 0;
    uint8_t address = 0;
    int resends = 0;
    int64_t deadline = 0;
} tx;

int64_t TimeoutMs() { return static_cast<int64_t>(Settings().replyTimeoutSeconds.load()) * 1000; }

// Writes the frame and starts the wait for its reply. The write waits for room in the driver's queue
// only until the end of that wait; a write that cannot finish by then has failed, and a failed write is
// not reported by itself: the wait ends without a reply, and the transaction re-sends or gives up.
void Transmit()
{
    tx.deadline = ClockMs() + TimeoutMs();
    WriteBytes(tx.frame, tx.stuffedLength, tx.deadline);
}

// The receive thread's reading, borrowed for one transaction and given back however it ends.
class ReadingLoan {
public:
    ReadingLoan() : held_(BorrowReading()) {}
    ReadingLoan(const ReadingLoan&) = delete;
    ReadingLoan& operator=(const ReadingLoan&) = delete;
    ~ReadingLoan()
    {
        if (held_)
            ReturnReading();
    }

private:
    const bool held_;
};

// Result for a reply code that is not accepted: the code itself, except that codes which would read
// as "no port", "reply" or "no reply" are moved out of their way.
uint16_t RefusedResult(uint8_t code)
{
    return code <= VLP_RESULT_NO_REPLY ? static_cast<uint16_t>(VLP_RESULT_REFUSED_BASE + code) : code;
}

// Sends the command and waits for its outcome; only the fields the outcome names are written.
void Transact(VlpRecord* reply, const VlpRecord* command, bool clearKill)
{
    const int length = command->length;
    if (length > kMaxCommandData) {
        SetResultWord(*reply, VLP_RESULT_TOO_LONG);
        return;
    }
    const int32_t override = Settings().addressOverride.load();
    SetCurrentAddress(override >= 0 ? static_cast<uint8_t>(override & 0xFF) : command->address[0]);
    uint8_t data[kMaxCommandData];
    std::memcpy(data, command->data, static_cast<size_t>(length));
    // Command drops a kill given before it. It does so before the send, since the write may wait for
    // room until the deadline (a device that stopped reading), and a kill given meanwhile must count.
    if (clearKill)
        KillFlag().store(false);
    // The reading is borrowed before the frame goes out, so the reply cannot reach the receive thread.
    const ReadingLoan loan;
    SendFrame(data, length);
    if (WaitReply() != 1) {
        SetResultWord(*reply, VLP_RESULT_NO_REPLY);
        return;
    }
    uint8_t received[kMaxReplyData + 1];
    const int receivedLength = CopyReply(received);
    if (!protocol::IsAcceptedReply(received[0])) {
        SetResultWord(*reply, RefusedResult(received[0]));
        return;
    }
    reply->length = static_cast<uint8_t>(receivedLength);
    std::memcpy(reply->data, received, static_cast<size_t>(receivedLength));
    SetResultWord(*reply, VLP_RESULT_REPLY);
}

// The command's outcome in reply: no port, or what Transact found; a failure on the way counts as no
// reply.
VlpRecord* Exchange(VlpRecord* reply, const VlpRecord* command, bool clearKill)
{
    try {
        if (!PortIsOpen())
            SetResultWord(*reply, VLP_RESULT_NO_PORT);
        else
            Transact(reply, command, clearKill);
    } catch (...) {
        SetResultWord(*reply, VLP_RESULT_NO_REPLY);
    }
    return reply;
}

} // namespace

void SetCurrentAddress(uint8_t address) { tx.address = address; }

void SendFrame(const uint8_t* data, int length)
{
    tx.dataLength = length;
    ReplyFlag().store(false);
    tx.resends = 0;
    if (length > 0 && data[0] == protocol::kSync)
        SequenceBit().store(kSequenceBit);
    tx.stuffedLength = BuildFrame(static_cast<uint8_t>(SequenceBit().load() | tx.address), data, length, tx.frame);
    Transmit();
}

int PollReply()
{
    if (ReplyFlag().load(std::memory_order_acquire))
        return 1;
    if (ClockMs() <= tx.deadline)
        return 0;
    MonitorLogNoReply();
    if (KillFlag().load() || tx.resends >= Settings().retryCount.load())
        return 2;
    ++tx.resends;
    Transmit();
    return 0;
}

int WaitReply()
{
    for (;;) {
        if (const int outcome = PollReply(); outcome != 0)
            return outcome;
        if (!ReceiveBorrowed(tx.deadline + 1))
            WaitUntil([] { return ReplyFlag().load(std::memory_order_acquire); }, tx.deadline + 1);
    }
}

uint8_t SendCommand(const uint8_t* data, size_t length, VlpRecord* reply)
{
    VlpRecord command{};
    command.length = static_cast<uint8_t>(length);
    std::memcpy(command.data, data, length);
    VlpRecord local;
    VlpRecord* out = reply ? reply : &local;
    Command(out, &command);
    const uint16_t result = protocol::ResultWord(*out);
    if (result == VLP_RESULT_REPLY)
        return out->data[0];
    if (result > 0xFF && result < VLP_RESULT_TOO_LONG)
        return static_cast<uint8_t>(result - VLP_RESULT_REFUSED_BASE);  // a refusing code of 0 to 2
    return result <= VLP_RESULT_NO_REPLY ? 0 : static_cast<uint8_t>(result);
}

bool SyncAnswered()
{
    Settings().replyTimeoutSeconds.store(1);
    Settings().retryCount.store(2);
    return SendCommand(protocol::kSyncCommand) == protocol::kReplyOk;
}

} // namespace vlp

extern "C" VLP_API VlpRecord* Command(VlpRecord* reply, const VlpRecord* command)
{
    if (!reply || !command)
        return reply;
    vlp::protocol::SetResultWord(*reply, vlp::protocol::kRecordFill);
    reply->length = vlp::protocol::kRecordFill;
    std::memset(reply->data, vlp::protocol::kRecordFill, vlp::kFilledDataBytes);
    return vlp::Exchange(reply, command, true);
}

extern "C" VLP_API VlpRecord* VLPCommand(VlpRecord* reply, const VlpRecord* command)
{
    if (!reply || !command)
        return reply;
    return vlp::Exchange(reply, command, false);
}

extern "C" VLP_API int32_t SendString(const uint8_t* bytes, int32_t count)
{
    if (!vlp::PortIsOpen() || !bytes)
        return 0;
    // Room in the driver's queue is waited for as long as a reply would be.
    return vlp::WriteBytes(bytes, static_cast<uint8_t>(count & 0xFF), vlp::ClockMs() + vlp::TimeoutMs()) ? 1 : 0;
}

extern "C" VLP_API int32_t FlipSeq(void)
{
    vlp::SequenceBit().fetch_xor(vlp::kSequenceBit);
    return 1;
}

extern "C" VLP_API int32_t VLPKillWaitTime(void)
{
    vlp::KillFlag().store(true);
    vlp::NotifyWaiters();  // waits that the kill flag ends (download) look at it at once
    return 1;
}

extern "C" VLP_API VlpRecord* GetLastTxPacket(VlpRecord* record)
{
    if (!record)
        return record;
    const int length = vlp::tx.dataLength + static_cast<int>(vlp::kFrameOverhead);
    record->length = static_cast<uint8_t>(length);
    std::memcpy(record->data, vlp::tx.frame, static_cast<size_t>(length));
    return record;
}
