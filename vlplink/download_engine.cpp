// The download exports: check the image, open the port, SYNC, and hand the image to a thread of its
// own that runs the dialogue for its kind; the caller polls the progress words meanwhile. One download
// runs at a time.
#include "vlplink/download_io.h"
#include "vlplink/download_job.h"
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/portmap/checked_file.h"
#include "vlplink/verify_mode.h"
#include "vlplink/vlplink.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vlp {

namespace {

constexpr int32_t kIdleBaud = 9600;
constexpr uint32_t kPlainRamUnit = 128;

struct Progress {
    std::atomic<int32_t> data{0};
    std::atomic<int32_t> ramData{0};
    std::atomic<int32_t> ramChunks{0};
    std::atomic<int32_t> ramLastChunk{0};
    std::atomic<int32_t> ramPhase{VLP_PHASE_IDLE};
};

Progress& TheProgress()
{
    static Progress* progress = new Progress;  // read by the unload hooks after static destructors
    return *progress;
}

// Clean-up after every end of a download; the result is published after it (Publish).
void CleanUp(DownloadJob& job, int32_t result)
{
    // The baud goes back for the next user of the port; with the port already gone only the setting
    // changes, since applying it to no port would just report a failure.
    if (Settings().baud.load() != kIdleBaud) {
        if (PortIsOpen())
            SetBaud(kIdleBaud);
        else
            Settings().baud.store(kIdleBaud);
    }
    ReleasePort();
    SetVerify(false);
    Settings().addressOverride.store(-1);
    switch (job.dialogue) {
    case Dialogue::Krv:
        Settings().downloadOptionFlag.store(0);
        if (job.byteWise) {
            KillFlag().store(false);
            SetRamPhase(VLP_PHASE_IDLE);
        }
        break;
    case Dialogue::RamLoader:
    case Dialogue::PlainRam:
        if (result != VLP_DOWNLOAD_DONE)
            KillFlag().store(false);
        break;
    case Dialogue::Block:
        break;
    }
}

// Published last, so a caller that sees the result finds the port closed and the settings back.
void Publish(const DownloadJob& job, int32_t result)
{
    if (job.dialogue == Dialogue::PlainRam)
        SetRamDownloadData(result);
    else
        SetDownloadData(result);
}

int32_t RunDialogue(DownloadJob& job)
{
    try {
        switch (job.dialogue) {
        case Dialogue::Krv:
        case Dialogue::RamLoader:
        case Dialogue::PlainRam:
            return RunLoaderDialogue(job);
        case Dialogue::Block:
            return RunBlockDialogue(job);
        }
    } catch (...) {
    }
    return VLP_DOWNLOAD_FAILED;
}

// The one download thread. At unload a running download is told to stop and waited for, so its code
// is never pulled from under it.
//
// The thread leaves the busy state after its clean-up and before it publishes the result: a caller that
// starts the next download the moment it reads the final code must not be refused as busy. What the
// thread still does then (the publishing) is waited for by Claim, so that the old result can never land
// on top of the next download's progress word.
class DownloadRunner {
public:
    ~DownloadRunner()
    {
        if (thread_.joinable()) {
            KillFlag().store(true);
            NotifyWaiters();
            thread_.join();
        }
    }
    // True when no download runs any more; the thread of the last one has then ended as well.
    bool Claim()
    {
        if (running_.load())
            return false;
        if (thread_.joinable())
            thread_.join();  // at most the publishing of the last result is left
        return true;
    }
    // Only after Claim returned true.
    void Start(std::unique_ptr<DownloadJob> job)
    {
        running_.store(true);
        try {
            thread_ = std::thread([this, job = std::move(job)] {
                const int32_t result = RunDialogue(*job);
                CleanUp(*job, result);
                running_.store(false);
                Publish(*job, result);
            });
        } catch (...) {
            running_.store(false);
            throw;
        }
    }

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

DownloadRunner& Runner()
{
    static DownloadRunner runner;
    return runner;
}

enum class Entry { File, Array, RamFile };

// A folder, FIFO or device is not opened as an image; a file too large for any image is not read.
std::optional<std::vector<uint8_t>> ReadFile(const char* path, int32_t& failure)
{
    std::vector<uint8_t> bytes;
    switch (files::ReadRegularFile(path, files::kLargestImageFile, bytes).status) {
    case files::ReadStatus::Read:
        return bytes;
    case files::ReadStatus::OpenFailed:
    case files::ReadStatus::NotRegular:
        failure = VLP_DOWNLOAD_FILE_NOT_OPENED;
        break;
    case files::ReadStatus::TooLarge:
    case files::ReadStatus::ReadFailed:
        failure = VLP_DOWNLOAD_FILE_NOT_READ;
        break;
    }
    return std::nullopt;
}

Dialogue DialogueFor(Entry entry, const DownloadImage& image)
{
    if (entry == Entry::RamFile)
        return image.TypeLetter() == 'b' ? Dialogue::PlainRam : Dialogue::RamLoader;
    return image.Kind() == ImageKind::Krv ? Dialogue::Krv : Dialogue::Block;
}

// The block count the export returns, or the code that refuses the image.
int64_t CountBlocks(Entry entry, const DownloadImage& image, bool ownBuffer)
{
    const ImageKind kind = image.Kind();
    if (kind == ImageKind::Unknown || (entry == Entry::RamFile && kind != ImageKind::Krv))
        return VLP_DOWNLOAD_NOT_AN_IMAGE;
    const bool plainRam = entry == Entry::RamFile && image.TypeLetter() == 'b';
    if (ownBuffer && !image.Complete(!plainRam))
        return VLP_DOWNLOAD_NOT_AN_IMAGE;  // a truncated file is not flashed
    if (kind == ImageKind::Block && image.TypeLetter() > 'c')
        return VLP_DOWNLOAD_TYPE_TOO_HIGH;
    if (kind == ImageKind::Block)
        return image.BlockCount();
    if (plainRam)
        return image.FirmwareLength() / kPlainRamUnit;
    const uint32_t field = entry == Entry::File ? image.BlockSizeField() : 0;
    return image.FirmwareBlocks(field ? field : kRamBlockSize);
}

int32_t StartDownload(Entry entry, DownloadImage image, int32_t port, bool ownBuffer)
{
    const int64_t blocks = CountBlocks(entry, image, ownBuffer);
    if (blocks >= VLP_DOWNLOAD_FILE_NOT_OPENED && blocks <= VLP_DOWNLOAD_TYPE_TOO_HIGH)
        return static_cast<int32_t>(blocks);
    if (OpenPort(port) == 0)
        return VLP_DOWNLOAD_PORT_NOT_OPENED;
    if (!SyncAnswered()) {
        ReleasePort();
        if (entry == Entry::RamFile)
            Settings().addressOverride.store(-1);
        return VLP_DOWNLOAD_NO_SYNC;
    }
    try {
        auto job = std::make_unique<DownloadJob>(
            DownloadJob{std::move(image), port, static_cast<uint32_t>(blocks), Dialogue::Krv});
        job->dialogue = DialogueFor(entry, job->image);
        if (job->dialogue == Dialogue::Block)
            SetRamPhase(VLP_PHASE_IDLE);
        if (entry == Entry::RamFile) {
            SetRamDownloadData(0);
            Settings().addressOverride.store(-1);
        }
        SetDownloadData(0);  // a poller must not take the last download's result for this one's
        Runner().Start(std::move(job));
    } catch (...) {
        ReleasePort();  // no thread to hand the port to
        if (entry == Entry::RamFile)
            Settings().addressOverride.store(-1);
        return VLP_DOWNLOAD_PORT_NOT_OPENED;
    }
    return static_cast<int32_t>(blocks);
}

int32_t StartEntry(Entry entry, const char* path, const uint8_t* array, int32_t port);

// Common start of the three exports; the image comes from the file or is the caller's array. Nothing
// thrown inside (memory for the image, say) leaves the library: the caller gets the code of a file that
// could not be read.
int32_t Download(Entry entry, const char* path, const uint8_t* array, int32_t port) noexcept
{
    try {
        return StartEntry(entry, path, array, port);
    } catch (...) {
        return VLP_DOWNLOAD_FILE_NOT_READ;
    }
}

int32_t StartEntry(Entry entry, const char* path, const uint8_t* array, int32_t port)
{
    if (!Runner().Claim())
        return VLP_DOWNLOAD_PORT_NOT_OPENED;  // the running download owns the port
    SetVerify(false);
    if (entry == Entry::File)
        SetRamPhase(VLP_PHASE_FILE_START);
    if (entry == Entry::Array)
        return array ? StartDownload(entry, DownloadImage::Borrow(array), port, false) : VLP_DOWNLOAD_NOT_AN_IMAGE;
    int32_t failure = 0;
    std::optional<std::vector<uint8_t>> bytes = ReadFile(path, failure);
    if (!bytes)
        return failure;
    return StartDownload(entry, DownloadImage::Own(std::move(*bytes)), port, true);
}

} // namespace

void SetDownloadData(int32_t value) { TheProgress().data.store(value); }
void SetRamDownloadData(int32_t value) { TheProgress().ramData.store(value); }
int32_t RamDownloadData() { return TheProgress().ramData.load(); }
void SetRamPhase(int32_t phase) { TheProgress().ramPhase.store(phase); }

void SetRamChunks(int32_t count, int32_t last)
{
    TheProgress().ramChunks.store(count);
    TheProgress().ramLastChunk.store(last);
}

void DownloadOnLoad()
{
    SetRamChunks(0, 0);
    SetRamPhase(VLP_PHASE_IDLE);
}

} // namespace vlp

extern "C" VLP_API int32_t DownloadFile(const char* path, int32_t port)
{
    return vlp::Download(vlp::Entry::File, path, nullptr, port);
}

extern "C" VLP_API int32_t DownloadArrayData(const uint8_t* image, int32_t port)
{
    return vlp::Download(vlp::Entry::Array, nullptr, image, port);
}

extern "C" VLP_API int32_t DownloadRamFile(const char* path, int32_t port)
{
    return vlp::Download(vlp::Entry::RamFile, path, nullptr, port);
}

extern "C" VLP_API int32_t GetDownloadData(void) { return vlp::TheProgress().data.load(); }

extern "C" VLP_API int32_t GetRamDownloadData(void) { return vlp::TheProgress().ramData.load(); }

extern "C" VLP_API int32_t GetRamDownloadStatus(int32_t* status)
{
    if (status) {
        status[0] = vlp::TheProgress().ramChunks.load();
        status[1] = vlp::TheProgress().ramLastChunk.load();
        status[2] = vlp::TheProgress().ramPhase.load();
    }
    return 1;
}
