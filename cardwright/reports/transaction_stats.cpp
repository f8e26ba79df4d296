/*
 * Turns the log records of one group into four lists of report rows, and those lists into CSV
 * text. transactionTables filters the records once and hands the same list of pointers to the
 * builders of the counter, note and reject tables. The note and reject builders keep no separate
 * tallies: countRow finds a row by its text and raises the decimal number in its value, so a row's
 * wording is also its identity. A count of zero stays an empty string in the rows, and
 * transactionCsvText writes it as 0.
 */
#include "reports/transaction_stats.h"

#include "reports/log_csv.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace cw {

namespace {

// types only refers to its list of codes; the lists live as long as kCounters because its own
// initializer creates them.
struct Counter {
    const char* key;
    const char* text;
    std::initializer_list<std::uint8_t> types;
};

// Table order is row order, and the first entry that holds a code takes the record, so a code
// listed twice would count only in the earlier row. The last entry must stay the one without
// codes, because kUnknownCounter finds it by position. The array size has to follow the number of
// entries: a spare slot would have null texts and become that last entry.
const std::array<Counter, 23> kCounters = {{
    {"Accepts", "Note Accepts", {255, 118}},
    {"Fraud Detects", "Fraud Detects", {253}},
    {"Rejects", "Note Rejects", {0}},
    {"Host Rejects", "Host Rejects", {1}},
    {"Valid Bar Code", "Valid Bar Code", {254}},
    {"Stacker Full", "Stacker Full", {2}},
    {"Stacker Jams", "Stacker Jams", {3}},
    {"Cash Box Removed", "Cash Box Removed", {5}},
    {"Cash Box Replaced", "Cash Box Replaced", {6}},
    {"Power Reset", "Power Reset", {9}},
    {"Power Supply Fail", "Power Supply Fail", {11}},
    {"Path Calibrations", "Path Calibrations", {84}},
    {"Initialise Commands", "Initialise Commands", {80}},
    {"Path Open", "Path Open", {7}},
    {"Tickets printed", "Tickets printed", {121}},
    {"Path Closed", "Path Closed", {8}},
    {"Path Jams", "Path Jams", {4}},
    {"Checksum Fail", "Checksum Fail", {10}},
    {"Download Request", "Download Request", {82}},
    {"Interface Change", "Interface Change", {81}},
    {"Option Change", "Option Change", {83}},
    {"Data Card Insert", "Data Card Insert", {85}},
    {"Unknown Records", "Unknown Records", {}},
}};

constexpr std::size_t kUnknownCounter = kCounters.size() - 1;

// Intermediate steps (escrow, payout and print runs) that the summary leaves out.
constexpr std::uint8_t kUncounted[] = {87, 101, 103, 105, 107, 109, 111, 114, 115, 116, 117, 120};

// These repeat the codes of the Accepts and Fraud Detects counters, so a change there belongs here
// too. The payout code 116 is also in kUncounted: payouts show among the notes out and not as
// unknown records.
constexpr std::uint8_t kCredit[] = {255, 118};
constexpr std::uint8_t kFraud[] = {253};
constexpr std::uint8_t kPayout[] = {116};

template <typename Range>
bool contains(const Range& range, std::uint8_t value)
{
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

bool isBlank(const LogRecord& r)
{
    return r.typeName == kBlankRecordName;
}

// The records a table looks at: the group's, without the empty card slots.
std::vector<const LogRecord*> groupRecords(const LogRecordSet& set, const std::string& group)
{
    // The pointers lead into set.records and hold only while that vector is unchanged; the
    // finished rows own their strings.
    std::vector<const LogRecord*> out;
    for (const LogRecord& r : set.records)
        if (!isBlank(r) && inRecordGroup(r, group))
            out.push_back(&r);
    return out;
}

std::vector<ReportRow> overallRows(const std::vector<const LogRecord*>& records)
{
    std::array<std::uint32_t, kCounters.size()> counts{};
    for (const LogRecord* r : records) {
        const auto hit = std::find_if(kCounters.begin(), kCounters.end(),
                                      [r](const Counter& c) { return contains(c.types, r->recordType); });
        // Type 118 raises entry 0, type 116 is dropped as an intermediate step, and type 200,
        // found in neither table, raises entry 22, the unknown records.
        if (hit != kCounters.end())
            ++counts[static_cast<std::size_t>(hit - kCounters.begin())];
        else if (!contains(kUncounted, r->recordType))
            ++counts[kUnknownCounter];
    }
    std::vector<ReportRow> rows;
    for (std::size_t i = 0; i < kCounters.size(); ++i)
        rows.push_back({kCounters[i].key, kCounters[i].text, counts[i] != 0 ? std::to_string(counts[i]) : "", false, true});
    return rows;
}

// Adds one to the row with this text anywhere in the list, adding the row at the end when there is none.
void countRow(std::vector<ReportRow>& rows, const std::string& text)
{
    auto hit = std::find_if(rows.begin(), rows.end(), [&](const ReportRow& row) { return row.text == text; });
    if (hit == rows.end()) {
        rows.push_back({text, text, "", false, true});
        // push_back invalidates the iterators when the vector grows, so the new row is looked up
        // again.
        hit = rows.end() - 1;
    }
    // An empty value counts as 0, so a new row becomes "1"; std::stoull would throw on other text
    // that is not a number.
    const std::uint64_t count = hit->value.empty() ? 0 : std::stoull(hit->value);
    hit->value = std::to_string(count + 1);
}

// "EUR 20" from the dataset's unit and the channel value. A record without a channel value (no multiplier,
// or a channel number outside 1 to 16) is listed by its channel number so that it still counts.
std::string noteText(const LogRecord& r)
{
    if (r.valueMultiplier < 1 || r.eventCode == 0 || r.eventCode > r.channelValues.size())
        return "Channel " + std::to_string(r.eventCode);
    // Widening one factor first makes the product 64-bit. Channel 3 reads entry 2: a value of 5
    // with multiplier 100 gives 500.
    const std::int64_t value = std::int64_t{r.channelValues[r.eventCode - 1]} * r.valueMultiplier;
    // A dataset name shorter than three characters is taken whole.
    return r.dataset.substr(0, 3) + " " + std::to_string(value);
}

std::vector<std::string> datasetsOf(const std::vector<const LogRecord*>& records)
{
    std::vector<std::string> datasets;
    for (const LogRecord* r : records)
        if (std::find(datasets.begin(), datasets.end(), r->dataset) == datasets.end())
            datasets.push_back(r->dataset);
    return datasets;
}

template <typename Types>
void countNotes(std::vector<ReportRow>& rows, const std::vector<const LogRecord*>& records,
                const std::string& dataset, const Types& types, const std::string& prefix)
{
    for (const LogRecord* r : records)
        if (r->dataset == dataset && contains(types, r->recordType))
            countRow(rows, prefix + noteText(*r));
}

std::vector<ReportRow> noteRows(const std::vector<const LogRecord*>& records, bool payout)
{
    std::vector<ReportRow> rows;
    // Sections follow the first appearance of each dataset among all the group's records, so a
    // dataset with only rejects still gets a heading and a spacer.
    for (const std::string& dataset : datasetsOf(records)) {
        rows.push_back({dataset, "Dataset " + dataset, "", true});
        if (payout) {
            countNotes(rows, records, dataset, kPayout, "");
        } else {
            countNotes(rows, records, dataset, kCredit, "");
            // The prefix keeps a fraud out of the credit row of the same note, as countRow
            // compares whole texts.
            countNotes(rows, records, dataset, kFraud, "Fraud ");
        }
        rows.push_back({});
    }
    return rows;
}

std::vector<ReportRow> rejectRows(const std::vector<const LogRecord*>& records)
{
    // Two passes put the reasons of type 0 ahead of those of type 1, whatever their order in the
    // log; the prefix gives a host reject its own row when both share a detail.
    std::vector<ReportRow> rows;
    for (const LogRecord* r : records)
        if (r->recordType == 0)
            countRow(rows, r->detail);
    for (const LogRecord* r : records)
        if (r->recordType == 1)
            countRow(rows, "HOST_REJECT " + r->detail);
    return rows;
}

} // namespace

TransactionTables transactionTables(const LogRecordSet& set, const std::string& group)
{
    const std::vector<const LogRecord*> records = groupRecords(set, group);
    // The order must match the members of TransactionTables: all four have the same type, so a
    // swap would still compile.
    return {overallRows(records), noteRows(records, false), noteRows(records, true), rejectRows(records)};
}

std::string transactionCsvText(const TransactionTables& tables)
{
    std::string text = "table,item,value\r\n";
    const std::pair<const char*, const std::vector<ReportRow>*> parts[] = {{"Overall Stats", &tables.overall},
                                                                           {"Note-In", &tables.notesIn},
                                                                           {"Note-Out", &tables.notesOut},
                                                                           {"Reject Analysis", &tables.rejects}};
    for (const auto& [table, rows] : parts)
        for (const ReportRow& row : *rows) {
            // Spacer rows are recognised by their empty key.
            if (row.key.empty())
                continue;
            // Only counter rows get the 0; a dataset heading also has an empty value and keeps it.
            const std::string value = row.counter && row.value.empty() ? "0" : row.value;
            text += std::string(table) + "," + csvField(cardTextUtf8(row.text)) + "," + csvField(cardTextUtf8(value)) +
                    "\r\n";
        }
    return text;
}

} // namespace cw
