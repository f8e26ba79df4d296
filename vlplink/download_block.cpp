// The older block dialogue: the whole image, header included, as 128-byte command frames after the
// program command, with an optional speed change and a version check of the device's flash.
#include "vlplink/download_io.h"
#include "vlplink/download_job.h"
#include "vlplink/link_internal.h"
#include "vlplink/vlplink.h"

namespace vlp {

namespace {

constexpr size_t kBlockBytes = 128;
constexpr uint8_t kReplyUnknownCommand = 0xF2;
constexpr uint8_t kReplyBusy = 0xF6;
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
    SendCommand({0x01});
    SetTiming(1, 1);
    FlipSeq();
    SendCommand({0x01});
}

int Digits(const uint8_t* ascii) { return (ascii[0] - '0') * 100 + (ascii[1] - '0') * 10 + (ascii[2] - '0'); }

// Picks the flash selection for the device's version and refuses an image too old for flash type 2.
// Returns 0 to go on, else the result to end with.
int32_t CheckVersion(DownloadJob& job)
{
    VlpRecord reply;
    if (SendCommand({0x30, 0x05, 0x15, 0x01, 0x0F, 0xFE, 0x64}, &reply) != kReplyOk) {
        ShowMessage("Failed on get mem", "Set Comms");
        Abort();
        return kProgramRefused;
    }
    job.image.SetHeaderByte(7, Digits(reply.data + 52) > kNewFlashVersion ? 5 : 4);
    const uint8_t code = SendCommand({0x30, 0x05, 0x3E}, &reply);
    if (code == kReplyOk && reply.data[1] == 2 && job.image.Version() <= kNewFlashVersion) {
        Abort();
        return kFlashTooOld;
    }
    if (code != kReplyOk && code != kReplyUnknownCommand) {
        ShowMessage("Failed on get flash type", "Set Comms");
        Abort();
        return kProgramRefused;
    }
    return 0;
}

// Speed, SYNC and the POLL at the new speed. Returns 0 to go on, else the result to end with; lastCode
// is the code of the last reply.
int32_t Connect(uint8_t& lastCode)
{
    const bool fast = Settings().downSpeedFlag.load() == 1;
    if (fast)
        SendCommand({0x30, 0x05, 0x20, 0x06});
    SetBaud(fast ? kFastBaud : kSlowBaud);
    lastCode = SendCommand({0x11});
    if (!fast)
        return 0;
    lastCode = SendCommand({0x07});
    if (lastCode != kReplyOk && lastCode != kReplyBusy) {
        Abort();
        return kNoFastPoll;
    }
    return 0;
}

int32_t SendBlocks(const DownloadJob& job)
{
    SetTiming(6, 0);
    uint8_t block[kBlockBytes];
    for (uint32_t n = 0; n < job.blocks; ++n) {
        SetDownloadData(static_cast<int32_t>(n));
        job.image.Read(uint64_t{n} * kBlockBytes, block, kBlockBytes);
        if (const uint8_t code = SendCommand(block, kBlockBytes); code != kReplyOk) {
            SetTiming(1, 1);
            Abort();
            return code == kReplyRefused ? kBlockRefused : kDownloadFailed;
        }
        Pause(5);
    }
    return 0;
}

int32_t Close()
{
    int32_t result = kDownloadDone;
    if (SendCommand({0x16}) != kReplyOk)
        result = kCloseRefused;
    else if (SendCommand({0x01}) != kReplyOk)
        result = kResetRefused;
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
    if (SendCommand({0x0B, image.ProgramParameter()}) != kReplyOk) {
        ShowMessage("Failed on prog firm cmd", "Set Comms");
        SetTiming(1, 1);
        Abort();
        return kProgramRefused;
    }
    if (image.TypeLetter() == 11 || image.TypeLetter() == 12)
        image.SetHeaderByte(6, static_cast<uint8_t>(image.TypeLetter() - 10));
    if (const int32_t end = SendBlocks(job))
        return end;
    return Close();
}

} // namespace vlp
