// cardwright-cli stats-json: the statistics dump, from a file of statistics record blocks framed like a
// raw record file.
#include "cli/command.h"
#include "cli/report_cli.h"

namespace cw::cli {

namespace {

const Usage kUsage{"stats-json", "IN.rec OUT.json",
                   "Decodes the statistics records of IN.rec (the record-area header block, then one\n"
                   "1024-byte block per record, as upload keeps them in uploads/) and writes every field as\n"
                   "JSON, replacing OUT.json.\n"
                   "It fails (1) on unreadable or malformed input or unwritable output."};

int runStatsJson(int argc, char** argv)
{
    if (const int code = checkArguments(kUsage, argc, argv, 2); code >= 0)
        return code;
    StatsRecordSet set;
    LogRecordSet sensorNames;
    if (!loadStatsRecordSet(kUsage, argv[1], set, sensorNames))
        return kExitFailed;
    return writeOutput(kUsage, argv[2], statsRecordSetToJson(set)) ? kExitOk : kExitFailed;
}

const Registration reg{{"stats-json", "decode statistics records into JSON", runStatsJson}};

} // namespace

} // namespace cw::cli
