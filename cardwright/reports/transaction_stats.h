// The four tables of the transaction statistics of one record group: event counters, notes in and notes
// out by dataset and value, and reject reasons. The window and the command line show the same rows.
#pragma once

#include "reports/log_record.h"
#include "reports/report_row.h"

#include <string>
#include <vector>

namespace cw {

// The value of a row is its count in decimal, or empty; dataset header rows are bold and each dataset
// section ends with an empty spacer row.
struct TransactionTables {
    std::vector<ReportRow> overall;  // the 23 event counters, always all of them
    std::vector<ReportRow> notesIn;  // credits and frauds by dataset
    std::vector<ReportRow> notesOut; // paid out notes by dataset
    std::vector<ReportRow> rejects;  // reject reasons, then host rejects
};

// Blank records are empty card slots, not events: they count nowhere and add no dataset section.
TransactionTables transactionTables(const LogRecordSet& set, const std::string& group);

// The four tables as CSV (RFC 4180, UTF-8, CR LF): "table,item,value", then every row but the spacers,
// a count the list leaves empty written as 0, a dataset heading with an empty value.
std::string transactionCsvText(const TransactionTables& tables);

} // namespace cw
