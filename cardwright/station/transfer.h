// Writing a card image through the KP7: a program command, the 128-byte image header, then the card
// area in 128-byte blocks, each acknowledged, and a closing SYNC. The same engine writes every card the
// program builds (format pages, option update, update card).
#pragma once

#include "station/link_binding.h"
#include "base/progress_sink.h"
#include "base/prompts.h"

#include <filesystem>
#include <string>

namespace cw {

// Sends the image file szFilename to the card: the whole image with the card's magic text erased, then its
// header block again with the magic, so a card whose write is cut short never reads as a good card.
// Progress goes to `progress` ("Block i of N" for the whole image, then "Transfer complete"); every
// failure is told through prompts. True when both passes were accepted.
// The port is held for the transfer alone. A stop request ends the transfer before the next block,
// silently (false).
// The text that stops a card write whose blocks come in too slowly (vlp::SlowLinkGuard), for a pace in
// milliseconds a block.
std::string tooSlowMessage(long paceMs);

bool TransferDataToDevice(const std::filesystem::path& szFilename, Vlp& vlp, int port, Prompts& prompts,
                          ProgressSink& progress);

} // namespace cw
