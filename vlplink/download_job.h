// One download: the image, its port and block count, and which dialogue runs it. The export builds it,
// a thread of its own runs it, and the engine cleans up after it and publishes its result.
#pragma once

#include "vlplink/download_image.h"

#include <cstdint>

namespace vlp {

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

// The dialogues; each returns its result code (VLP_DOWNLOAD_*), which the engine publishes after its
// clean-up.
int32_t RunLoaderDialogue(DownloadJob& job);  // Krv, RamLoader and PlainRam
int32_t RunBlockDialogue(DownloadJob& job);

} // namespace vlp
