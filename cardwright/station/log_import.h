// Importing a saved raw record file (.nrc) so a log can be viewed without its card: the header block,
// then the records, decoded as audit-log records whatever the card class says.
#pragma once

#include "reports/card_log_header.h"
#include "reports/log_record.h"
#include "base/progress_sink.h"
#include "base/prompts.h"
#include "station/raw_record_buffer.h"

#include <filesystem>

namespace cw {

struct LogImport {
    bool ok = false;
    CardLogHeader header; // CardLogHeader from the file's header block
    RawRecordBuffer raw;  // logRawRecords as the header prepares it; the records are not copied in
    LogRecordSet set;
};

// A file shorter than its header announces gives the whole records it holds, and the user is told how
// many of how many were read. A file that cannot be read or has no usable header is reported and
// gives nothing.
LogImport ImportLogFile(const std::filesystem::path& file, Prompts& prompts, ProgressSink& progress);

} // namespace cw
