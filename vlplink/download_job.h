// One download: the image, its port and block count, and which dialogue runs it. The export builds it,
// a thread of its own runs it, and the engine cleans up after it and publishes its result.
#pragma once

#include "vlplink/download_image.h"

#include <cstdint>

namespace vlp {

// Download results (in the progress word of the thread) and RAM download phases.
constexpr int32_t kDownloadDone = 0x100000;
constexpr int32_t kDownloadFailed = 0x100010;
constexpr int32_t kProgramRefused = 0x100011;
constexpr int32_t kBlockRefused = 0x100012;
constexpr int32_t kCloseRefused = 0x100013;
constexpr int32_t kResetRefused = 0x100014;
constexpr int32_t kFlashTooOld = 0x100015;
constexpr int32_t kNoFastPoll = 0x100016;

constexpr int32_t kPhaseIdle = 0x100000;
constexpr int32_t kPhaseLoader = 0x100001;
constexpr int32_t kPhaseStarted = 0x100002;
constexpr int32_t kPhaseReopen = 0x100003;
constexpr int32_t kPhaseHeader = 0x100004;
constexpr int32_t kPhaseBlocks = 0x100005;
constexpr int32_t kPhaseFileStart = 0x100006;

enum class Dialogue {
    Krv,        // KRV image: loader, reopen, firmware blocks with checksum echo
    Block,      // older image in 128-byte command frames
    RamLoader,  // RAM image with a loader and 4096-byte blocks, no reopen
    PlainRam,   // RAM image "b": the loader alone
};

struct DownloadJob {
    DownloadImage image;
    int port;
    uint32_t blocks;
    Dialogue dialogue;
    // The KRV dialogue got past its two commands into the byte-wise part; its clean-up is larger then.
    bool byteWise = false;
};

// Progress words read by the exports; written only by the download thread (and the export that
// starts it).
void SetDownloadData(int32_t value);
void SetRamDownloadData(int32_t value);
int32_t RamDownloadData();
void SetRamPhase(int32_t phase);
void SetRamChunks(int32_t count, int32_t last);

// The dialogues; each returns its result code, which the engine publishes after its clean-up.
int32_t RunKrvDialogue(DownloadJob& job);  // Krv and RamLoader
int32_t RunBlockDialogue(DownloadJob& job);
int32_t RunPlainRamDialogue(DownloadJob& job);

} // namespace vlp
