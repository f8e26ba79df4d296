// cardwright-cli note-export: the note data file (.nt1) of one log record, as the note view exports it.
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/report_cli.h"
#include "base/file_bytes.h"
#include "reports/note_data.h"

#include <charconv>
#include <filesystem>

namespace cw::cli {

namespace {

// Copies the note data of one log record out of a raw record file into a file of its own.
// runNoteExport settles the command line first, then loads the records, picks one by index and
// asks whether it carries note data. Writing is the last step, so a failure before it leaves an
// existing OUT as it was. The Registration object ties the command name to its function.
const Usage kUsage{"note-export", "FILE.nrc --record N --out FILE.nt1",
                   "Decodes the audit-log records of a raw record file and writes the note signal of record N\n"
                   "(the record number of the log list, from 0) as a note data file: 50 bytes per primary\n"
                   "sensor, records of the packed firmware laid out in 50-byte slots. The record must be one\n"
                   "the note view opens (a credit, reject, host reject or fraud record). OUT is replaced.\n"
                   "Exit status: 0 written, 1 unreadable input, no such record, a record without note data\n"
                   "or unwritable output, 2 bad usage."};

// The whole text has to be the number: "12" gives 12, while "12x" stops at the x and is refused.
// from_chars skips no leading space and takes no plus sign, and for an unsigned type it takes no
// minus either. A value too large for size_t comes back as an error.
bool parseRecordNumber(const std::string& text, std::size_t& number)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && at == end && !text.empty();
}

int runNoteExport(int argc, char** argv)
{
    OptionArgs args;
    // A code of 0 or more is the exit status to return now; a negative one means parsing went well
    // and the command goes on.
    if (const int code = parseOptionArgs(kUsage, argc, argv, {"--record", "--out"}, {}, args); code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one raw record file");
    if (!args.values.count("--record") || !args.values.count("--out"))
        return usageError(kUsage, "--record and --out are required");
    // A folder (or a path ending in a separator) names no file to write the note data into.
    const std::string& out = args.value("--out");
    // With an error_code is_directory does not throw. A path that does not exist yet gives false,
    // so a new file name passes.
    std::error_code ignored;
    // The empty test stands first because back() on an empty string is undefined.
    if (out.empty() || out.back() == '/' || std::filesystem::is_directory(out, ignored))
        return usageError(kUsage, "--out " + out + " is a folder: a file name is needed, such as " +
                                      (std::filesystem::path(out) / "note.nt1").string());
    std::size_t number = 0;
    if (!parseRecordNumber(args.value("--record"), number))
        return usageError(kUsage, "--record takes a record number from 0");

    const std::string& in = args.operands[0];
    LogRecordSet set;
    if (!loadLogRecordSet(kUsage, in, set))
        return kExitFailed;
    // Numbers start at 0, so a file of 3 records takes 0 to 2. The indexing that follows relies on
    // this test.
    if (number >= set.records.size())
        return fileError(kUsage, in,
                         "no record " + std::to_string(number) + ": the file holds " +
                             std::to_string(set.records.size()) + " records");
    const LogRecord& record = set.records[number];
    if (!carriesNoteData(record))
        return fileError(kUsage, in, "record " + std::to_string(number) + " (" + record.typeName +
                                         ") carries no note data");
    std::string error;
    if (!replaceFileBytes(args.value("--out"), noteDataFileBytes(record), error))
        return fileError(kUsage, args.value("--out"), "cannot write: " + error);
    return kExitOk;
}

const Registration reg{{"note-export", "write the note data file (.nt1) of one log record", runNoteExport}};

} // namespace

} // namespace cw::cli
