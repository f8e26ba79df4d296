// The older block dialogue: the whole image, header included, as 128-byte command frames after the
// program command, with an optional speed change and a version check of the device's flash.
#include "vlplink/download_io.h"
#include "vlplink/download_job.h"
#include "vlplink/link_internal.h"
#include "vlplink/portmap/slow_link.h"
#include "vlplink/protocol.h"
#include "vlplink/vlplink.h"

namespace vlp {

namespace {

using namespace protocol;

constexpr size_t kBlockBytes = 128;
constexpr int kNewFlashVersion = 108;  // device and image versions above this have the newer flash layout
constexpr int32_t kFastBaud = 28800;
constexpr int32_t kSlowBaud = 9600;

void SetTiming(uint8_t timeoutSeconds, uint8_t retries)
{
    Settings().replyTimeoutSeconds.store(timeoutSeconds);
    Settings().retryCount.store(retries);
}

// Stops the device's program mode: RESET, and once more with the other sequence bit in case the first
// one's reply was lost and the device already moved on.
void Abort()
{
    SendCommand(kResetCommand);
    SetTiming(1, 1);
    FlipSeq();
    SendCommand(kResetCommand);
}

int Digits(const uint8_t* ascii) { return (ascii[0] - '0') * 100 + (ascii[1] - '0') * 10 + (ascii[2] - '0'); }

// Picks the flash selection for the device's version and refuses an image too old for flash type 2.
// Returns 0 to go on, else the result to end with.
int32_t CheckVersion(DownloadJob& job)
{
    VlpRecord reply;
    if (SendCommand(kFirmwareVersionRead, &reply) != kReplyOk) {
        ShowMessage("Failed on get mem", "Set Comms");
        Abort();
        return VLP_DOWNLOAD_PROGRAM_REFUSED;
    }
    job.image.SetHeaderByte(7, Digits(reply.data + kFirmwareVersionAt) > kNewFlashVersion ? 5 : 4);
    const uint8_t code = SendCommand(kFlashTypeQuery, &reply);
    if (code == kReplyOk && reply.data[1] == 2 && job.image.Version() <= kNewFlashVersion) {
        Abort();
        return VLP_DOWNLOAD_FLASH_TOO_OLD;
    }
    if (code != kReplyOk && code != kReplyUnknownCommand) {
        ShowMessage("Failed on get flash type", "Set Comms");
        Abort();
        return VLP_DOWNLOAD_PROGRAM_REFUSED;
    }
    return 0;
}

// Speed, SYNC and the POLL at the new speed. Returns 0 to go on, else the result to end with; lastCode
// is the code of the last reply.
int32_t Connect(uint8_t& lastCode)
{
    const bool fast = Settings().downSpeedFlag.load() == 1;
    if (fast)
        SendCommand(kFastSpeedCommand);
    SetBaud(fast ? kFastBaud : kSlowBaud);
    lastCode = SendCommand(kSyncCommand);
    if (!fast)
        return 0;
    lastCode = SendCommand(kPollCommand);
    if (lastCode != kReplyOk && lastCode != kReplyBusy) {
        Abort();
        return VLP_DOWNLOAD_NO_FAST_POLL;
    }
    return 0;
}

int32_t SendBlocks(const DownloadJob& job)
{
    SetTiming(6, 0);
    uint8_t block[kBlockBytes];
    SlowLinkGuard guard;  // a device that answers every block late would take hours
    for (uint32_t n = 0; n < job.blocks; ++n) {
        SetDownloadData(static_cast<int32_t>(n));
        job.image.Read(uint64_t{n} * kBlockBytes, block, kBlockBytes);
        const int64_t sent = ClockMs();
        const uint8_t code = SendCommand(block, kBlockBytes);
        if (code != kReplyOk || guard.BlockTook(static_cast<long>(ClockMs() - sent))) {
            SetTiming(1, 1);
            Abort();
            return code == kReplyRefused ? VLP_DOWNLOAD_BLOCK_REFUSED : VLP_DOWNLOAD_FAILED;
        }
        Pause(5);
    }
    return 0;
}

int32_t Close()
{
    int32_t result = VLP_DOWNLOAD_DONE;
    if (SendCommand(kCloseProgramCommand) != kReplyOk)
        result = VLP_DOWNLOAD_CLOSE_REFUSED;
    else if (SendCommand(kResetCommand) != kReplyOk)
        result = VLP_DOWNLOAD_RESET_REFUSED;
    SetTiming(1, 3);
    return result;
}

} // namespace

int32_t RunBlockDialogue(DownloadJob& job)
{
    SetDownloadData(0);
    DownloadImage& image = job.image;
    uint8_t lastCode = 0;
    if (const int32_t end = Connect(lastCode))
        return end;
    if (lastCode == kReplyOk && image.FlashSelection() != 1 && image.ProgramParameter() == 0) {
        if (const int32_t end = CheckVersion(job))
            return end;
    }
    if (SendCommand(Program(image.ProgramParameter())) != kReplyOk) {
        ShowMessage("Failed on prog firm cmd", "Set Comms");
        SetTiming(1, 1);
        Abort();
        return VLP_DOWNLOAD_PROGRAM_REFUSED;
    }
    if (image.TypeLetter() == 11 || image.TypeLetter() == 12)
        image.SetHeaderByte(6, static_cast<uint8_t>(image.TypeLetter() - 10));
    if (const int32_t end = SendBlocks(job))
        return end;
    return Close();
}

} // namespace vlp
