// The byte-wise download dialogues, which hand the device a loader to run: the program command and the
// header, the loader as raw bytes and its acknowledgement; then, but for the plain RAM image "b", the
// loader's start and header handshakes (0x32) and the firmware in blocks, each answered by the echo of
// its XOR checksum. KRV images, RAM images with a loader and plain RAM images differ only in what the
// table LoaderDialogue names; the row is chosen once per download and the steps read it.
#include "vlplink/download_io.h"
#include "vlplink/download_job.h"
#include "vlplink/link_internal.h"
#include "vlplink/protocol.h"
#include "vlplink/verify_buffer.h"
#include "vlplink/verify_mode.h"
#include "vlplink/vlplink.h"

#include <vector>

namespace vlp {

namespace {

using protocol::kReplyOk;

constexpr int32_t kLoaderBaud = 38400;
constexpr int kUsbSerialClass = 1;
constexpr int64_t kStepPauseMs = 20;

// How long a step waits: a fixed time, one of the engine's capped waits, or (for a drain) DrainBound
// of the bytes written.
struct Wait {
    int64_t fixedMs = -1;
    int64_t DownloadWaits::*capped = nullptr;

    int64_t Ms(size_t bytes = 0) const
    {
        if (capped)
            return Waits().*capped;
        return fixedMs >= 0 ? fixedMs : DrainBound(bytes);
    }
};
constexpr Wait Fixed(int64_t ms) { return {ms, nullptr}; }
constexpr Wait Capped(int64_t DownloadWaits::*wait) { return {-1, wait}; }
constexpr Wait kLineBound{};

// How the caller sees the loader go out.
enum class LoaderCount {
    None,
    Chunks,   // GetRamDownloadStatus: chunks in all and chunks sent, back to 0, 0 once the loader is out
    RamWord,  // GetRamDownloadData: one more for every full piece
};

// What sets the dialogues apart.
struct LoaderDialogue {
    bool phases;           // the RAM status word follows the steps (VLP_PHASE_*)
    bool optionBit;        // bit 0 of header byte 112 carries SetDownloadOptionFlag
    bool deviceBlockSize;  // firmware block size from the reply to the program command, else kRamBlockSize
    bool imageBaud;        // loader baud from the image and left alone on the USB serial class driver
    size_t loaderPiece;    // the loader goes out in pieces of this size,
    LoaderCount loaderCount;
    Wait pieceDrain;       // each full piece drained within this,
    Wait restDrain;        // the short last piece within this
    Wait ackWait;          // for the loader's acknowledgement
    bool restartOnMissedAck;  // a loader that did arrive is told to start over when no acknowledgement came
    bool firmware;         // the loader is started and the firmware follows
    bool reopens;          // the loader restarts the port: it is closed and opened again first
    Wait handshakeWait;    // for each 0x32 of the started loader
    size_t blockPiece;     // firmware blocks written in pieces of this size; 0: each block whole
    int64_t blockPauseMs;  // after each firmware block
};

constexpr LoaderDialogue kKrv{
    .phases = true, .optionBit = true, .deviceBlockSize = true, .imageBaud = true,
    .loaderPiece = 4096, .loaderCount = LoaderCount::Chunks,
    .pieceDrain = Fixed(5000), .restDrain = Capped(&DownloadWaits::remainderDrainMs),
    .ackWait = Capped(&DownloadWaits::loaderAckMs), .restartOnMissedAck = true,
    .firmware = true, .reopens = true, .handshakeWait = Fixed(3000), .blockPiece = 0, .blockPauseMs = 0};

// The RAM loader takes everything in pieces of 128 bytes.
constexpr LoaderDialogue kRamLoader{
    .phases = false, .optionBit = true, .deviceBlockSize = false, .imageBaud = false,
    .loaderPiece = 128, .loaderCount = LoaderCount::None, .pieceDrain = kLineBound, .restDrain = kLineBound,
    .ackWait = Capped(&DownloadWaits::checksumEchoMs), .restartOnMissedAck = true,
    .firmware = true, .reopens = false, .handshakeWait = Capped(&DownloadWaits::checksumEchoMs),
    .blockPiece = 128, .blockPauseMs = kStepPauseMs};

// The plain RAM image: the loader is all there is. Progress and result go to the RAM download word.
constexpr LoaderDialogue kPlainRam{
    .phases = false, .optionBit = false, .deviceBlockSize = false, .imageBaud = false,
    .loaderPiece = 128, .loaderCount = LoaderCount::RamWord, .pieceDrain = kLineBound, .restDrain = kLineBound,
    .ackWait = Capped(&DownloadWaits::checksumEchoMs), .restartOnMissedAck = false,
    .firmware = false, .reopens = false, .handshakeWait = {}, .blockPiece = 0, .blockPauseMs = 0};

const LoaderDialogue& RowOf(Dialogue dialogue)
{
    switch (dialogue) {
    case Dialogue::Krv: return kKrv;
    case Dialogue::PlainRam: return kPlainRam;
    case Dialogue::RamLoader:
    case Dialogue::Block: break;  // the block dialogue has no loader and never comes here
    }
    return kRamLoader;
}

void Phase(const LoaderDialogue& d, int32_t phase)
{
    if (d.phases)
        SetRamPhase(phase);
}

// The device tells its block size in the reply to the program command; a reply too short to hold it,
// or a size of 0, means 4096 as the image's own field does.
uint32_t DeviceBlockSize(const VlpRecord& reply)
{
    const uint32_t size = reply.length >= 3 ? static_cast<uint32_t>(reply.data[1] | reply.data[2] << 8) : 0;
    return size ? size : kRamBlockSize;
}

void SetLoaderBaud(const DownloadJob& job, const LoaderDialogue& d)
{
    if (!d.imageBaud) {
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

// Shows that done of the loader's full pieces are out.
void CountLoader(const LoaderDialogue& d, size_t full, size_t done)
{
    if (d.loaderCount == LoaderCount::Chunks)
        SetRamChunks(static_cast<int32_t>(full), static_cast<int32_t>(done));
    else if (d.loaderCount == LoaderCount::RamWord && done > 0)
        SetRamDownloadData(RamDownloadData() + 1);
}

bool SendLoader(const DownloadImage& image, const LoaderDialogue& d)
{
    const std::vector<uint8_t> loader = image.Loader();
    const size_t piece = d.loaderPiece;
    const size_t full = loader.size() / piece;
    CountLoader(d, full, 0);
    for (size_t i = 0; i < full; ++i) {
        if (!WriteDrained(loader.data() + i * piece, piece, d.pieceDrain.Ms(piece)))
            return false;
        CountLoader(d, full, i + 1);
    }
    const size_t rest = loader.size() % piece;
    if (rest != 0 && !WriteDrained(loader.data() + full * piece, rest, d.restDrain.Ms(rest)))
        return false;
    if (d.loaderCount == LoaderCount::Chunks)
        SetRamChunks(0, 0);
    return true;
}

// The loader restarts the port after it has arrived; the device comes back after a pause.
bool Reopen(const DownloadJob& job, const LoaderDialogue& d)
{
    Phase(d, VLP_PHASE_REOPEN);
    ReleasePort();
    Pause(2000);
    return OpenPort(job.port) != 0;
}

// Each step is answered by 0x32. The word is emptied before every step, so an answer is never taken
// for the one before it.
bool StartLoader(const DownloadJob& job, const LoaderDialogue& d)
{
    const int64_t waitMs = d.handshakeWait.Ms();
    const uint8_t start = job.image.StartByte();
    ReadyForNextByte();
    Verify().Restart();
    if (!WriteRaw(&start, 1) || !AwaitByte(protocol::kLoaderReady, waitMs, true))
        return false;
    Phase(d, VLP_PHASE_HEADER);
    Pause(kStepPauseMs);
    ReadyForNextByte();
    return WriteRaw(job.image.Header(), kImageHeader) && AwaitByte(protocol::kLoaderReady, waitMs, true);
}

bool SendBlock(const DownloadJob& job, const LoaderDialogue& d, uint32_t n, uint32_t blockSize)
{
    const DownloadImage& image = job.image;
    const uint64_t offset = kImageHeader + uint64_t{image.LoaderLength()} + uint64_t{n - 1} * blockSize;
    std::vector<uint8_t> block(blockSize);
    image.Read(offset, block.data(), blockSize);
    uint8_t checksum = 0;
    for (uint8_t b : block)
        checksum ^= b;
    if (!WritePieces(block.data(), block.size(), d.blockPiece ? d.blockPiece : blockSize, -1))
        return false;
    ReadyForNextByte();
    return WriteDrained(&checksum, 1, DrainBound(1)) && AwaitByte(checksum, Waits().checksumEchoMs, true);
}

int32_t SendFirmware(const DownloadJob& job, const LoaderDialogue& d, uint32_t blockSize)
{
    Pause(kStepPauseMs);
    Phase(d, VLP_PHASE_BLOCKS);
    SetDownloadData(1);
    for (uint32_t n = 1; n <= job.blocks; ++n) {
        if (!SendBlock(job, d, n, blockSize))
            return VLP_DOWNLOAD_FAILED;
        SetDownloadData(static_cast<int32_t>(n + 1));
        if (d.blockPauseMs > 0)
            Pause(d.blockPauseMs);
    }
    SetVerify(false);
    return VLP_DOWNLOAD_DONE;
}

} // namespace

int32_t RunLoaderDialogue(DownloadJob& job)
{
    const LoaderDialogue& d = RowOf(job.dialogue);
    DownloadImage& image = job.image;
    KillFlag().store(false);
    Phase(d, VLP_PHASE_STARTED);
    SetDownloadData(0);
    if (d.optionBit)
        image.SetHeaderByte(112, static_cast<uint8_t>((image.Byte(112) & 0xFE) | (Settings().downloadOptionFlag & 1)));

    VlpRecord reply;
    if (SendCommand(protocol::Program(protocol::kProgramLoader), &reply) != kReplyOk)
        return VLP_DOWNLOAD_PROGRAM_REFUSED;
    const uint32_t blockSize = d.deviceBlockSize ? DeviceBlockSize(reply) : kRamBlockSize;
    if (const uint8_t code = SendCommand(image.Header(), kImageHeader); code != kReplyOk)
        return code == protocol::kReplyRefused ? VLP_DOWNLOAD_BLOCK_REFUSED : VLP_DOWNLOAD_FAILED;

    job.byteWise = true;
    SetVerify(true);
    ReadyForNextByte();
    SetLoaderBaud(job, d);
    Pause(kStepPauseMs);
    Phase(d, VLP_PHASE_LOADER);
    if (!SendLoader(image, d))
        return VLP_DOWNLOAD_FAILED;
    if (!AwaitByte(image.AckByte(), d.ackWait.Ms(), true)) {
        if (d.restartOnMissedAck) {
            const uint8_t start = image.StartByte();
            WriteRaw(&start, 1);  // tells a loader that did arrive to start over
        }
        return VLP_DOWNLOAD_FAILED;
    }
    if (!d.firmware)
        return VLP_DOWNLOAD_DONE;
    if (d.reopens && !Reopen(job, d))
        return VLP_DOWNLOAD_FAILED;
    if (!StartLoader(job, d))
        return VLP_DOWNLOAD_FAILED;
    return SendFirmware(job, d, blockSize);
}

} // namespace vlp
