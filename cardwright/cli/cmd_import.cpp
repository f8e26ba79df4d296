// cardwright-cli import: what the window shows after importing a saved raw record file.
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/option_args.h"
#include "cli/terminal_prompts.h"
#include "cli/library_intake_report.h"
#include "app/startup.h"
#include "station/log_import.h"

#include <cstdio>
#include <map>

namespace cw::cli {
namespace {

const Usage kUsage{"import", "FILE.nrc [--json]",
                   "Imports a saved raw record file as the window's \"Import Log data file\" does and prints a\n"
                   "summary: the number of records, the validators (serial numbers) and each record type with\n"
                   "its count. A file shorter than its header announces is read as far as it goes, with a note.\n"
                   "It fails (1) on an unreadable file or a damaged header.\n"
                   "--json: one object, {\"records\": N, \"validators\": [serial, ...],\n"
                   "\"recordTypes\": [{\"type\", \"count\"}]}.\n"
                   "The file also goes into the record library, as 'cardwright-cli library import' adds it;\n"
                   "CARDWRIGHT_LIBRARY=off turns that off. A library that cannot take it is a warning on\n"
                   "standard error and leaves the exit status as it is."};

std::map<std::string, std::size_t> recordTypes(const LogRecordSet& set)
{
    std::map<std::string, std::size_t> types;
    for (const LogRecord& r : set.records)
        ++types[r.typeName];
    return types;
}

void printSummary(const LogRecordSet& set)
{
    std::printf("records: %zu\n", set.records.size());
    // Blank records (serial 0) are no validator's.
    const std::vector<std::uint32_t> validators = validatorSerials(set);
    std::printf("validators: %zu\n", validators.size());
    for (uint32_t serial : validators)
        std::printf("  %u\n", serial);
    std::printf("record types:\n");
    for (const auto& [name, count] : recordTypes(set))
        std::printf("  %-34s %zu\n", name.c_str(), count);
}

void printSummaryJson(const LogRecordSet& set)
{
    JsonWriter out;
    out.beginDocument().key("records").value(set.records.size()).key("validators").beginArray();
    for (uint32_t serial : validatorSerials(set))
        out.value(serial);
    out.endArray().key("recordTypes").beginArray();
    for (const auto& [name, count] : recordTypes(set))
        out.beginObject().key("type").value(name).key("count").value(count).endObject();
    printJson(out.endArray().endObject());
}

int runImport(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kUsage, argc, argv, {}, {"--json"}, args); code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one file name");
    TerminalPrompts prompts;
    NullProgress progress;
    const LogImport import = ImportLogFile(args.operands[0], prompts, progress);
    if (!import.ok)
        return kExitFailed;
    if (args.flags.count("--json"))
        printSummaryJson(import.set);
    else
        printSummary(import.set);
    std::fflush(stdout);
    reportIntake(addFileToLibrary(args.operands[0], libraryDataFolder()));
    return kExitOk;
}

const Registration reg{{"import", "summarise a saved raw record file (.nrc)", runImport}};

} // namespace
} // namespace cw::cli
