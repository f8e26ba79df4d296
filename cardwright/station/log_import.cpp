/*
 * Turns a saved raw record file into a decoded log. The header block is read first, since
 * ReadCardHeader prepares the record set and raw buffer of the import, and Decode then fills the
 * set record by record while it reports progress. Failures go to the user through the prompts, and
 * ok stays false on those paths.
 */
#include "station/log_import.h"

#include "reports/raw_record_file.h"
#include "station/card_identity.h"
#include "base/titles.h"

#include <algorithm>

namespace cw {
namespace {

void Tell(Prompts& prompts, const std::string& text)
{
    prompts.message(text, productTitle, Icon::Warning);
}

void Decode(const RawRecordFile& file, LogImport& import, ProgressSink& progress)
{
    // Counts the records the file really holds, not the number its header announces, so a short
    // file is decoded without reading past its end.
    const std::size_t count = file.recordCount();
    import.set.records.assign(count, LogRecord{});
    import.set.maxPrimarySensors = 0;
    import.set.maxSecondarySensors = 0;
    progress.setRange(0, static_cast<int>(count));
    progress.setValue(0);
    for (std::size_t c = 0; c < count; ++c) {
        progress.setValue(static_cast<int>(c + 1));
        progress.setText("Record " + std::to_string(c + 1) + " of " + std::to_string(count));
        decodeLogRecord(file.record(c), import.set.records[c], import.set);
    }
    progress.setValue(0);
    progress.setText("Records uploaded");
    // The summary is rebuilt from the whole set, so this has to follow the last decoded record.
    rebuildLogSummary(import.set);
}

} // namespace

LogImport ImportLogFile(const std::filesystem::path& path, Prompts& prompts, ProgressSink& progress)
{
    LogImport import;
    RawRecordFile file;
    std::string error;
    if (!loadRawRecordFile(path, file, error)) {
        Tell(prompts, path.filename().string() + " cannot be read: " + error);
        return import;
    }
    CardBlock header{};
    std::copy(file.header.begin(), file.header.end(), header.begin());
    if (ReadCardHeader(header, import.header, import.set, import.raw).damaged) {
        Tell(prompts, "The header of " + path.filename().string() + " is damaged, so its records cannot be read.");
        return import;
    }
    Decode(file, import, progress);
    if (!file.complete())
        Tell(prompts, path.filename().string() + " holds " + std::to_string(file.recordCount()) + " of the " +
                          std::to_string(file.announced) + " records its header announces; " +
                          std::to_string(file.recordCount()) + " records were read.");
    import.ok = true;
    // Reached for a short file too: missing records bring a warning but leave the import usable.
    return import;
}

} // namespace cw
