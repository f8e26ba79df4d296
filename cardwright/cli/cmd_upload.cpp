// cardwright-cli upload: reads the records of the log or statistics card in the KP7.
#include "reports/raw_record_file.h"
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/programmer_session.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_prompts.h"
#include "cli/library_intake_report.h"
#include "base/file_bytes.h"
#include "reports/log_csv.h"
#include "station/record_upload.h"

#include <algorithm>

namespace cw::cli {
namespace {

const Usage kUsage{"upload", "log --out FILE.nrc [--csv FILE.csv] [--no-keep] | stats --out FILE.json [--no-keep]",
                   "Uploads the records of the card in the KP7, oldest first. log: an audit-log or packet-log\n"
                   "card; FILE.nrc receives the raw record file (header block, records, zero block) and\n"
                   "FILE.csv the log list of an audit-log card. stats: a statistics collection card; FILE.json\n"
                   "receives every field of every record. The data folder keeps tmpRecords.rec or\n"
                   "tmpStatsRecords.rec as the window does, and uploads/ keeps every upload as a raw record\n"
                   "file of its own, SERIAL-KIND-DATE.nrc (stats-show and stats-json read a kept statistics\n"
                   "file); the path is printed. An upload that does not complete writes and removes nothing.\n"
                   "--no-keep: nothing is kept in uploads/.\n"
                   "Every upload also goes into the record library (see 'cardwright-cli library --help'), which\n"
                   "prints \"library: N new records\" on standard error; CARDWRIGHT_LIBRARY=off turns that off. A\n"
                   "library that cannot take the upload is a warning and leaves the exit status as it is.\n"
                   "It fails (1) on a wrong card, an upload that did not complete or unwritable output.",
                   true};

// Combines the open session (port, card slots, data folder) with what identification read from the
// card, so it can be called only after both OpenSession and IdentifyCard have succeeded.
UploadRequest uploadRequest(const ProgrammerSession& session, const IdentifiedCard& card, const OptionArgs& args)
{
    UploadRequest request;
    request.port = session.port;
    request.cardSlots = session.cardSlots;
    request.header = card.header;
    request.cardHeader = card.id.cardHeader;
    request.sensorNames = card.set.sensorNames;
    request.dataFolder = session.dataFolder;
    // The flag is inverted: giving --no-keep clears keepUpload. The library setting below does not
    // depend on it, so an upload with --no-keep still asks to be added to the library.
    request.keepUpload = !args.has("--no-keep");
    request.addToLibrary = true;
    return request;
}

// Reports a failed write itself, so the caller only has to return kExitFailed.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (replaceFileBytes(path, bytes, error))
        return true;
    fileError(kUsage, path, "cannot write: " + error);
    return false;
}

// Shared by both kinds of upload and called last. An empty path means that nothing was kept, and
// then no path is printed. The library report is made even in quiet mode.
void printKept(const std::filesystem::path& kept, const LibraryIntake& library)
{
    if (!quiet() && !kept.empty())
        std::printf("kept as %s\n", kept.c_str());
    reportIntake(library);
}

int uploadLog(ProgrammerSession& session, const IdentifiedCard& card, const OptionArgs& args, Prompts& prompts)
{
    // The kind of card is compared with the operand before any record is read, so a wrong card
    // costs no upload.
    if (card.id.counters != CounterSource::Log)
        return fileError(kUsage, "KP7", "the card is not a log card");
    // This cannot be checked with the other arguments in runUpload, because the card's header
    // tells a packet log from an audit log and is known only after identification.
    if (card.header.isPacketLog && args.values.count("--csv"))
        return fileError(kUsage, "KP7", "a packet-log card has no log list for --csv");
    const UploadRequest request = uploadRequest(session, card, args);
    LogUpload upload;
    {
        // The block limits the life of progress: it is destroyed before any of the messages below
        // are printed. upload is declared outside because the rest of the function needs it.
        TerminalProgress progress;
        upload = UploadLogRecords(request, session.vlp, prompts, progress);
    }
    if (!upload.ok)
        return fileError(kUsage, "KP7", "the upload did not complete");
    // Only the first raw.fill bytes of the buffer go into the file, not the buffer's whole length.
    const std::vector<uint8_t> file =
        rawRecordFileBytes(request.cardHeader, std::span(upload.raw.bytes.data(), upload.raw.fill));
    // The raw file is written before the CSV. When the CSV then fails, the command returns
    // kExitFailed but the raw file stays at --out.
    if (!writeBytes(args.value("--out"), file))
        return kExitFailed;
    if (args.values.count("--csv") && !writeOutput(kUsage, args.value("--csv"), logCsvText(upload.set)))
        return kExitFailed;
    if (!quiet())
        std::printf("%u records uploaded\n", upload.count);
    printKept(upload.kept, upload.library);
    return kExitOk;
}

int uploadStats(ProgrammerSession& session, const IdentifiedCard& card, const OptionArgs& args, Prompts& prompts)
{
    if (card.id.counters != CounterSource::Statistics)
        return fileError(kUsage, "KP7", "the card is not a statistics collection card");
    StatsUpload upload;
    {
        TerminalProgress progress;
        // Differs from uploadLog in that the request is needed for this call alone; the JSON below
        // is built from the decoded set, not from raw bytes.
        upload = UploadStatsRecords(uploadRequest(session, card, args), session.vlp, prompts, progress);
    }
    if (!upload.ok)
        return fileError(kUsage, "KP7", "the upload did not complete");
    if (!writeOutput(kUsage, args.value("--out"), statsRecordSetToJson(upload.set)))
        return kExitFailed;
    if (!quiet())
        std::printf("%zu records uploaded\n", upload.set.statsRecords.size());
    printKept(upload.kept, upload.library);
    return kExitOk;
}

int runUpload(int argc, char** argv)
{
    OptionArgs args;
    // A negative result means that the arguments were parsed and the command goes on; zero or more
    // is an exit status to return at once.
    if (const int code = parseOptionArgs(kUsage, argc, argv, {"--out", "--csv"}, {"--no-keep"}, args); code >= 0)
        return code;
    if (args.operands.size() != 1 || (args.operands[0] != "log" && args.operands[0] != "stats"))
        return usageError(kUsage, "expected 'log' or 'stats'");
    if (!args.values.count("--out"))
        return usageError(kUsage, "--out FILE is required");
    // From here on the operand is known to be one of two words, so a single bool is enough. All
    // usage checks come before the session is opened, so a usage error never touches the
    // programmer.
    const bool log = args.operands[0] == "log";
    if (!log && args.values.count("--csv"))
        return usageError(kUsage, "--csv goes with 'log' only");
    TerminalPrompts prompts;
    ProgrammerSession session;
    IdentifiedCard card;
    std::string error;
    // The order matters: the card is identified only on a session that opened. Either failure
    // leaves its text in error for sessionError.
    if (!OpenSession(session, prompts, error) || !IdentifyCard(session, prompts, card, error))
        return sessionError(kUsage, session, error);
    return log ? uploadLog(session, card, args, prompts) : uploadStats(session, card, args, prompts);
}

// Constructing this object is what adds the command to the table.
const Registration reg{{"upload", "upload the records of the log or statistics card in the KP7", runUpload}};

} // namespace
} // namespace cw::cli
