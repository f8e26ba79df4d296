// The plain RAM dialogue (RAM image "b"): program command, header, then the loader as raw bytes until
// the device acknowledges it. Progress and result go to the RAM download word.
#include "vlplink/download_io.h"
#include "vlplink/download_job.h"
#include "vlplink/link_internal.h"
#include "vlplink/verify_mode.h"
#include "vlplink/vlplink.h"

#include <vector>

namespace vlp {

namespace {

constexpr size_t kPiece = 128;
constexpr int32_t kLoaderBaud = 38400;

bool SendLoader(const DownloadImage& image)
{
    const std::vector<uint8_t> loader = image.Loader();
    const size_t full = loader.size() / kPiece;
    for (size_t i = 0; i < full; ++i) {
        if (!WritePieces(loader.data() + i * kPiece, kPiece, kPiece))
            return false;
        SetRamDownloadData(RamDownloadData() + 1);
    }
    return WritePieces(loader.data() + full * kPiece, loader.size() % kPiece, kPiece);
}

} // namespace

int32_t RunPlainRamDialogue(DownloadJob& job)
{
    const DownloadImage& image = job.image;
    if (SendCommand({0x0B, 0x03}) != kReplyOk)
        return kProgramRefused;
    if (const uint8_t code = SendCommand(image.Header(), kImageHeader); code != kReplyOk)
        return code == kReplyRefused ? kBlockRefused : kDownloadFailed;
    SetVerify(true);
    ReadyForNextByte();
    SetFastBaud(kLoaderBaud);
    Pause(20);
    if (!SendLoader(image))
        return kDownloadFailed;
    return AwaitByte(image.AckByte(), Waits().checksumEchoMs, true) ? kDownloadDone : kDownloadFailed;
}

} // namespace vlp
