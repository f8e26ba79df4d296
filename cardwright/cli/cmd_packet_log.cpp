// cardwright-cli packet-log: the text of the packet log window, from the record file of a packet-log
// upload or from the bare recorded bytes.
#include "cli/command.h"
#include "cli/option_args.h"
#include "reports/card_log_header.h"
#include "base/file_bytes.h"
#include "reports/packet_log_decode.h"

#include <cstdio>

namespace cw::cli {
namespace {

// Turns recorded packet traffic into text on standard output. The bytes come either from a raw
// record file, whose header must mark it as a packet log, or with --image straight from the file.
// Both ways fill the same buffer, which decodePacketLog renders in the chosen mode.
const Usage kUsage{"packet-log", "FILE [--mode vlp|cct|mdb|raw] [--image]",
                   "Prints the traffic of a packet-log card as the packet log window shows it (CR LF line\n"
                   "ends): one line per packet, \"Host \" or \"Slave\", the bytes in hex, time stamps in mS.\n"
                   "FILE is the record file a packet-log upload saves (tmpRecords.rec, or the .nrc of\n"
                   "'upload log'); with --image it is the bare recorded bytes. --mode reads them as VLP frames\n"
                   "(the default), ccTalk or MDB traffic, or plain bytes.\n"
                   "Exit status: 0 printed, 1 unreadable file or not a packet-log record file, 2 bad usage."};

int runPacketLog(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kUsage, argc, argv, {"--mode"}, {"--image"}, args); code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one file name");
    // Without --mode the result is Vlp. An unknown name leaves the optional empty, which the next
    // test turns into a usage error before any file is opened.
    const std::optional<PacketLogMode> mode =
        args.values.count("--mode") ? packetLogModeNamed(args.value("--mode")) : PacketLogMode::Vlp;
    if (!mode)
        return usageError(kUsage, "--mode must be vlp, cct, mdb or raw");
    const std::string& path = args.operands[0];

    std::vector<std::uint8_t> data;
    // Bare bytes have no header to check, so with --image the decoder gets whatever the file
    // holds.
    if (args.flags.count("--image")) {
        std::string error;
        if (!readFileBytes(path, data, error))
            return fileError(kUsage, path, error);
    } else {
        RawRecordFile file;
        if (!loadWholeRawFile(kUsage, path, file))
            return kExitFailed;
        if (!parseCardLogHeader(file.header).isPacketLog)
            return fileError(kUsage, path, "not a packet-log record file (its header names another card class)");
        // The record file is not used after this, so its bytes are moved instead of copied.
        data = std::move(file.records);
    }
    const std::string text = decodePacketLog(data, *mode);
    // fwrite goes by length, so a zero byte in the text would not cut it short. The flush brings
    // out errors that buffering would hide until exit, such as a full disk.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return fileError(kUsage, "standard output", "cannot write");
    return kExitOk;
}

const Registration reg{{"packet-log", "print the traffic of a packet-log record file as text", runPacketLog}};

} // namespace
} // namespace cw::cli
