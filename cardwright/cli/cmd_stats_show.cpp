// cardwright-cli stats-show: one statistics record as the statistics results window shows it, with each
// sensor's two gauge values and their colour bands.
#include "cli/command.h"
#include "cli/report_cli.h"
#include "reports/gauge_scale.h"
#include "reports/stats_results.h"

#include <charconv>

namespace cw::cli {

namespace {

// Prints one statistics record and the two gauge ratios of each sensor, as text or JSON.
// runStatsShow strips its options from the arguments, loads all the records, picks one by index
// and has sensorGauges work out the ratios. The text path goes through printGauges and gaugeText,
// the JSON path through printJsonRecord and writeGauge. Both treat a missing ratio as a normal
// case, shown as "n/a" or null.
const Usage kUsage{"stats-show", "IN.rec --record N [--json]",
                   "Decodes the statistics records of IN.rec (the record-area header block, then one 1024-byte\n"
                   "block per record, as upload keeps them in uploads/ and stats-json reads them) and prints\n"
                   "record N (from 0): the validator statistics list, then one line per sensor with the gain\n"
                   "ratio (G) and the path ratio (P) and the colour band of each.\n"
                   "It fails (1) on unreadable input or when there is no such record.\n"
                   "--json: one object, {\"record\", \"serialNumber\", \"results\": rows {\"key\", \"text\",\n"
                   "\"value\", \"header\"}, \"sensors\": [{\"index\", \"caption\", \"gainRatio\", \"pathRatio\"}]},\n"
                   "a ratio {\"value\", \"band\"} or null when it has no value."};

// The band is taken from the full value and not from the two printed decimals. Near a band edge
// the number shown can therefore seem to belong to the neighbouring band. snprintf cuts the text
// at 31 characters, so an extreme value cannot overrun the buffer.
std::string gaugeText(const std::optional<double>& value)
{
    if (!value)
        return "n/a";
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", *value);
    return std::string(number) + " (" + gaugeBandName(gaugeBand(*value)) + ")";
}

// A missing option, an empty text, trailing characters and overflow all give nullopt. "7" gives 7,
// while "7a" and "-1" are refused.
std::optional<std::size_t> recordNumber(const std::optional<std::string>& text)
{
    std::size_t n = 0;
    if (!text || text->empty())
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return n;
}

void printGauges(const std::vector<SensorGauge>& gauges)
{
    std::printf("[Sensor Performance]\n");
    for (std::size_t k = 0; k < gauges.size(); ++k)
        std::printf("%zu %s: G %s, P %s\n", k, gauges[k].caption.c_str(), gaugeText(gauges[k].gainRatio).c_str(),
                    gaugeText(gauges[k].pathRatio).c_str());
}

// Writes exactly one value, an object or null, so the caller must have written the key just
// before. As in gaugeText, the band comes from the unrounded ratio.
void writeGauge(JsonWriter& json, const std::optional<double>& value)
{
    if (!value) {
        json.null();
        return;
    }
    json.beginObject().key("value").decimal(*value, 2).key("band").value(gaugeBandName(gaugeBand(*value)));
    json.endObject();
}

void printJsonRecord(std::size_t n, const StatsRecord& record, const std::vector<SensorGauge>& gauges)
{
    JsonWriter out;
    out.beginDocument().key("record").value(n).key("serialNumber").value(static_cast<unsigned>(record.serialNumber));
    // key() hands back the same writer, so writeReportRows supplies the value for "results" in the
    // object that is still open.
    writeReportRows(out.key("results"), statsResultRows(record));
    out.key("sensors").beginArray();
    for (std::size_t k = 0; k < gauges.size(); ++k) {
        out.beginObject().key("index").value(k).key("caption").value(gauges[k].caption);
        writeGauge(out.key("gainRatio"), gauges[k].gainRatio);
        writeGauge(out.key("pathRatio"), gauges[k].pathRatio);
        out.endObject();
    }
    printJson(out.endArray().endObject());
}

int runStatsShow(int argc, char** argv)
{
    const bool json = takeJsonFlag(argc, argv);
    std::optional<std::string> recordText;
    // Both options are taken out first, so that checkArguments finds just the one file. That file
    // is rest[1], since the operands start at index 1.
    std::vector<char*> rest = takeOption(argc, argv, "--record", recordText);
    if (const int code = checkArguments(kUsage, static_cast<int>(rest.size()), rest.data(), 1); code >= 0)
        return code;
    const std::optional<std::size_t> n = recordNumber(recordText);
    // A missing --record and a malformed one get the same message and the usage status, before the
    // file is read.
    if (!n) {
        std::fprintf(stderr, "cardwright-cli stats-show: --record needs a record number from 0\n");
        return kExitUsage;
    }
    StatsRecordSet set;
    LogRecordSet names;
    if (!loadStatsRecordSet(kUsage, rest[1], set, names))
        return kExitFailed;
    // With 5 records the valid numbers are 0 to 4, so 5 is already refused here, ahead of the
    // indexing.
    if (*n >= set.statsRecords.size())
        return fileError(kUsage, rest[1], "no record " + std::to_string(*n) + "; the file holds " +
                                              std::to_string(set.statsRecords.size()));
    const StatsRecord& record = set.statsRecords[*n];
    if (json) {
        printJsonRecord(*n, record, sensorGauges(record, names.sensorNames));
        return kExitOk;
    }
    // The cast gives printf the unsigned argument that %u requires, whatever the width of the
    // field.
    std::printf("[Card Record results for %u]\n", static_cast<unsigned>(record.serialNumber));
    printReportRows(stdout, statsResultRows(record));
    std::printf("\n");
    printGauges(sensorGauges(record, names.sensorNames));
    return kExitOk;
}

const Registration reg{{"stats-show", "print one statistics record with its sensor gauges", runStatsShow}};

} // namespace

} // namespace cw::cli
