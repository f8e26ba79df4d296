// cardwright-cli log-csv: the CSV export of the log results window, from a saved raw record file.
#include "cli/command.h"
#include "cli/report_cli.h"
#include "reports/log_csv.h"

namespace cw::cli {

namespace {

const Usage kUsage{"log-csv", "IN.nrc OUT.csv",
                   "Decodes the audit-log records of a raw record file (.nrc or tmpRecords.rec) and writes\n"
                   "the log list as CSV, replacing OUT.csv.\n"
                   "It fails (1) on unreadable or malformed input or unwritable output."};

int runLogCsv(int argc, char** argv)
{
    if (const int code = checkArguments(kUsage, argc, argv, 2); code >= 0)
        return code;
    LogRecordSet set;
    if (!loadLogRecordSet(kUsage, argv[1], set))
        return kExitFailed;
    return writeOutput(kUsage, argv[2], logCsvText(set)) ? kExitOk : kExitFailed;
}

const Registration reg{{"log-csv", "decode a raw record file into CSV", runLogCsv}};

} // namespace

} // namespace cw::cli
