// The ccTalk packet-log decoder on any recording.
#include "packet_log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzPacketLog(data, size, cw::PacketLogMode::CcTalk);
}
