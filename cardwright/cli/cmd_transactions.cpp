// cardwright-cli transactions: the transaction statistics of a record group, from a saved raw record file.
#include "cli/command.h"
#include "cli/report_cli.h"
#include "reports/transaction_stats.h"

namespace cw::cli {

namespace {

// Prints four lists of transaction statistics for one group of records or for all of them.
// runTransactions strips its options, loads the record file, settles the group against the loaded
// records and computes all the tables in one call. Text and JSON output then show the same four
// tables in the same order.
const Usage kUsage{"transactions", "IN.nrc [--group SERIAL|all] [--json]",
                   "Decodes the audit-log records of a raw record file and prints the four transaction\n"
                   "statistics lists (overall counters, notes in, notes out, reject reasons) for the records\n"
                   "of one validator (--group SERIAL) or of all of them (the default).\n"
                   "It fails (1) on unreadable or malformed input.\n"
                   "--json: one object, {\"group\", \"overall\", \"notesIn\", \"notesOut\", \"rejects\"}, each\n"
                   "list an array of rows {\"key\", \"text\", \"value\", \"header\"}."};

// Each section ends with a blank line, the last one too.
void printSection(const char* title, const std::vector<ReportRow>& rows)
{
    std::printf("[%s]\n", title);
    printReportRows(stdout, rows);
    std::printf("\n");
}

int runTransactions(int argc, char** argv)
{
    const bool json = takeJsonFlag(argc, argv);
    std::optional<std::string> group;
    // The options and their values must be gone before checkArguments counts the operands; the
    // file is then rest[1].
    std::vector<char*> rest = takeOption(argc, argv, "--group", group);
    if (const int code = checkArguments(kUsage, static_cast<int>(rest.size()), rest.data(), 1); code >= 0)
        return code;
    LogRecordSet set;
    if (!loadLogRecordSet(kUsage, rest[1], set))
        return kExitFailed;
    // The group can be settled only after loading, since the choice is made with the record set at
    // hand. An empty result ends the command with the failure status.
    const std::optional<std::string> chosen = recordGroupOption(kUsage, rest[1], set, group);
    if (!chosen)
        return kExitFailed;
    const std::string& shown = *chosen;
    const TransactionTables tables = transactionTables(set, shown);
    if (json) {
        JsonWriter out;
        // The constant for all records is an internal marker, so the JSON shows "all" in its
        // place. The explicit std::string gives both arms of the conditional the same type.
        out.beginDocument().key("group").value(shown == kShowAllRecords ? std::string("all") : shown);
        writeReportRows(out.key("overall"), tables.overall);
        writeReportRows(out.key("notesIn"), tables.notesIn);
        writeReportRows(out.key("notesOut"), tables.notesOut);
        writeReportRows(out.key("rejects"), tables.rejects);
        printJson(out.endObject());
        return kExitOk;
    }
    printSection("Overall Stats: Item, Number", tables.overall);
    printSection("Cash Transactions: Note-In, Quantity", tables.notesIn);
    printSection("Cash Transactions: Note-Out, Quantity", tables.notesOut);
    printSection("Reject Analysis: Reject Reason, Quantity", tables.rejects);
    return kExitOk;
}

const Registration reg{{"transactions", "print the transaction statistics of a raw record file", runTransactions}};

} // namespace

} // namespace cw::cli
