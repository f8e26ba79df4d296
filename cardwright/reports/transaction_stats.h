// The four tables of the transaction statistics of one record group: event counters, notes in and notes
// out by dataset and value, and reject reasons. The window and the command line show the same rows.
#pragma once

#include "reports/log_record.h"

#include <string>
#include <vector>

namespace cw {

struct StatsRow {
    std::string key;      // identity of the row; empty for the spacer row closing a dataset section
    std::string text;     // first column
    std::string quantity; // second column, a decimal count or empty
    bool bold = false;    // dataset header rows
};

struct TransactionTables {
    std::vector<StatsRow> overall;  // the 23 event counters, always all of them
    std::vector<StatsRow> notesIn;  // credits and frauds by dataset
    std::vector<StatsRow> notesOut; // paid out notes by dataset
    std::vector<StatsRow> rejects;  // reject reasons, then host rejects
};

// Blank records are empty card slots, not events: they count nowhere and add no dataset section.
TransactionTables transactionTables(const LogRecordSet& set, const std::string& group);

} // namespace cw
