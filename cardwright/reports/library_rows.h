// The rows the record library stores, from a raw record file: audit-log records decoded with the log
// decoder (blank records left out: they are no validator's), statistics records with the statistics
// decoder, packet-log blocks as they are. Texts from the card go to the library as UTF-8, each byte the
// character of the same code (ISO 8859-1) and control bytes as "."; the raw block keeps every byte.
#pragma once

#include "library/library.h"
#include "reports/log_record.h"
#include "reports/raw_record_file.h"
#include "reports/stats_record.h"

#include <span>
#include <string>

namespace cw {

// By the header block's card class: 0x81 packet log, 0x04 statistics, anything else an audit log (as the
// log import reads every file).
library::UploadKind rawFileKind(const RawRecordFile& file);

// Everything of the upload but who, where, when and from which file: kind, block count, sensor names.
struct LibraryUpload {
    library::UploadInfo info;
    library::UploadRows rows;
};
LibraryUpload libraryUpload(const RawRecordFile& file, library::UploadKind kind);

// One decoded record and its block. A credit is a cash or bar-code credit transaction; its value is the
// note value of the detail text when the record gives one. A reject is a record of type REJECT. Sensor
// rows come only with records that say something about calibration (as the calibration graph plots them).
library::LogRow libraryLogRow(const LogRecord& record, std::span<const std::uint8_t> block);
library::StatsRow libraryStatsRow(const StatsRecord& record, std::span<const std::uint8_t> block);

// Card text as UTF-8 (see above).
std::string libraryText(const std::string& cardText);

} // namespace cw
