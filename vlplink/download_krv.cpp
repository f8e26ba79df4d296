// The byte-wise download dialogue of KRV images, also used for RAM images with a loader: two commands,
// the loader as raw bytes and its acknowledgement, the loader's start and header handshakes (0x32), then
// the firmware in blocks, each answered by the echo of its XOR checksum.
#include "vlplink/download_io.h"
#include "vlplink/download_job.h"
#include "vlplink/link_internal.h"
#include "vlplink/verify_buffer.h"
#include "vlplink/verify_mode.h"
#include "vlplink/vlplink.h"

#include <algorithm>
#include <vector>

namespace vlp {

namespace {

constexpr uint32_t kLoaderChunk = 4096;
constexpr uint32_t kRamPiece = 128;  // the RAM loader takes everything in pieces of this size
constexpr int64_t kChunkDrainMs = 5000;
constexpr int64_t kHandshakeMs = 3000;
constexpr uint8_t kLoaderReady = 0x32;
constexpr int32_t kLoaderBaud = 38400;
constexpr int kUsbSerialClass = 1;

bool IsKrv(const DownloadJob& job) { return job.dialogue == Dialogue::Krv; }

// The device tells its block size in the reply to the program command; a reply too short to hold it,
// or a size of 0, means 4096 as the image's own field does.
uint32_t DeviceBlockSize(const VlpRecord& reply)
{
    const uint32_t size = reply.length >= 3 ? static_cast<uint32_t>(reply.data[1] | reply.data[2] << 8) : 0;
    return size ? size : kRamBlockSize;
}

void SetLoaderBaud(const DownloadJob& job)
{
    if (!IsKrv(job)) {
        SetFastBaud(kLoaderBaud);
        return;
    }
    const DownloadImage& image = job.image;
    const uint32_t field = image.LoaderBaud();
    const bool fixed = image.BaudSelector() == 9 || image.BaudSelector() == 10;
    const int32_t baud = fixed || field == 0 ? kLoaderBaud : static_cast<int32_t>(field);
    // The USB serial class driver runs at its own speed; setting a baud there only disturbs it.
    if (QueryPortKind(job.port) != kUsbSerialClass)
        SetFastBaud(baud);
}

bool SendLoader(const DownloadJob& job)
{
    const std::vector<uint8_t> loader = job.image.Loader();
    if (!IsKrv(job))
        return WritePieces(loader.data(), loader.size(), kRamPiece, -1);
    const size_t chunks = loader.size() / kLoaderChunk;
    SetRamChunks(static_cast<int32_t>(chunks), 0);
    for (size_t i = 0; i < chunks; ++i) {
        if (!WritePieces(loader.data() + i * kLoaderChunk, kLoaderChunk, kLoaderChunk, kChunkDrainMs))
            return false;
        SetRamChunks(static_cast<int32_t>(chunks), static_cast<int32_t>(i + 1));
    }
    const size_t rest = loader.size() % kLoaderChunk;
    return rest == 0 || WritePieces(loader.data() + chunks * kLoaderChunk, rest, rest, Waits().remainderDrainMs);
}

// The loader restarts the port after it has arrived; the device comes back after a pause.
bool Reopen(const DownloadJob& job)
{
    SetRamPhase(kPhaseReopen);
    ReleasePort();
    Pause(2000);
    return OpenPort(job.port) != 0;
}

// Each step is answered by 0x32. The word is emptied before every step, so an answer is never taken
// for the one before it.
bool StartLoader(DownloadJob& job)
{
    const int64_t waitMs = IsKrv(job) ? kHandshakeMs : Waits().checksumEchoMs;
    const uint8_t start = job.image.StartByte();
    ReadyForNextByte();
    Verify().Restart();
    if (!WriteRaw(&start, 1) || !AwaitByte(kLoaderReady, waitMs, true))
        return false;
    if (IsKrv(job))
        SetRamPhase(kPhaseHeader);
    Pause(20);
    ReadyForNextByte();
    return WriteRaw(job.image.Header(), kImageHeader) && AwaitByte(kLoaderReady, waitMs, true);
}

bool SendBlock(const DownloadJob& job, uint32_t n, uint32_t blockSize)
{
    const DownloadImage& image = job.image;
    const uint64_t offset = kImageHeader + uint64_t{image.LoaderLength()} + uint64_t{n - 1} * blockSize;
    std::vector<uint8_t> block(blockSize);
    image.Read(offset, block.data(), blockSize);
    uint8_t checksum = 0;
    for (uint8_t b : block)
        checksum ^= b;
    if (!WritePieces(block.data(), block.size(), IsKrv(job) ? blockSize : kRamPiece, -1))
        return false;
    ReadyForNextByte();
    return WriteDrained(&checksum, 1, DrainBound(1)) && AwaitByte(checksum, Waits().checksumEchoMs, true);
}

int32_t SendFirmware(DownloadJob& job, uint32_t blockSize)
{
    Pause(20);
    if (IsKrv(job))
        SetRamPhase(kPhaseBlocks);
    SetDownloadData(1);
    for (uint32_t n = 1; n <= job.blocks; ++n) {
        if (!SendBlock(job, n, blockSize))
            return kDownloadFailed;
        SetDownloadData(static_cast<int32_t>(n + 1));
        if (!IsKrv(job))
            Pause(20);
    }
    SetVerify(false);
    return kDownloadDone;
}

} // namespace

int32_t RunKrvDialogue(DownloadJob& job)
{
    DownloadImage& image = job.image;
    KillFlag().store(false);
    if (IsKrv(job))
        SetRamPhase(kPhaseStarted);
    SetDownloadData(0);
    image.SetHeaderByte(112, static_cast<uint8_t>((image.Byte(112) & 0xFE) | (Settings().downloadOptionFlag & 1)));

    VlpRecord reply;
    if (SendCommand({0x0B, 0x03}, &reply) != kReplyOk)
        return kProgramRefused;
    const uint32_t blockSize = IsKrv(job) ? DeviceBlockSize(reply) : kRamBlockSize;
    if (const uint8_t code = SendCommand(image.Header(), kImageHeader); code != kReplyOk)
        return code == kReplyRefused ? kBlockRefused : kDownloadFailed;

    job.byteWise = true;
    SetVerify(true);
    ReadyForNextByte();
    SetLoaderBaud(job);
    Pause(20);
    if (IsKrv(job))
        SetRamPhase(kPhaseLoader);
    if (!SendLoader(job))
        return kDownloadFailed;
    if (IsKrv(job))
        SetRamChunks(0, 0);
    const int64_t ackMs = IsKrv(job) ? Waits().loaderAckMs : Waits().checksumEchoMs;
    if (!AwaitByte(image.AckByte(), ackMs, true)) {
        const uint8_t start = image.StartByte();
        WriteRaw(&start, 1);  // tells a loader that did arrive to start over
        return kDownloadFailed;
    }
    if (IsKrv(job) && !Reopen(job))
        return kDownloadFailed;
    if (!StartLoader(job))
        return kDownloadFailed;
    return SendFirmware(job, blockSize);
}

} // namespace vlp
