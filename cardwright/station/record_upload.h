// Reading the records of a filled card through the KP7, one 1024-byte record at a time, oldest first:
// audit-log and packet-log records of a log card, statistics records of a statistics card. An upload
// builds fresh sets and raw buffers of its own; the caller puts them in place of the program-wide ones
// only when the upload succeeded, so a failed upload never shows half a card as if it were the card.
#pragma once

#include "reports/card_log_header.h"
#include "reports/log_record.h"
#include "reports/stats_record.h"
#include "station/card_identity.h"
#include "station/kept_uploads.h"
#include "station/library_intake.h"
#include "station/link_binding.h"
#include "station/programmer.h"
#include "base/progress_sink.h"
#include "base/prompts.h"
#include "station/raw_record_buffer.h"

#include <filesystem>
#include <string>

namespace cw {

inline constexpr const char* kRecordFileName = "tmpRecords.rec";
inline constexpr const char* kStatsRecordFileName = "tmpStatsRecords.rec";

// What an upload reads from the program-wide state when it starts.
struct UploadRequest {
    int port = 0;
    SlotFlags cardSlots;
    CardLogHeader header;           // counters of the identified card (CardLogHeader)
    CardBlock cardHeader{};         // the header block as identified; starts the raw record file
    std::array<std::string, kSensorNameCount> sensorNames{}; // names from the card header
    std::filesystem::path dataFolder;
    bool keepUpload = true;     // a successful upload is also kept in <dataFolder>/uploads
    bool addToLibrary = false;  // a successful upload also goes into the record library (library_intake.h)
    LocalClock clock = localNow; // the date and time in the kept file's name
};

// The card's own header as the upload read it afresh; it replaces the program-wide one on success.
struct CardHeaderRead {
    CardLogHeader header;
    CardBlock cardHeader{};
};

struct LogUpload {
    bool ok = false;
    bool stopped = false; // the user asked to stop; nothing was saved
    CardHeaderRead card;
    std::filesystem::path kept; // the upload's own raw record file in uploads/; empty when none was written
    LibraryIntake library;      // what the record library made of it; Off when not asked for
    uint32_t count = 0;  // recordCount as the upload recomputed it
    RawRecordBuffer raw; // the records in upload order from byte 0, then one zero block
    LogRecordSet set;    // decoded records (slots stay empty for a packet-log card)
};

struct StatsUpload {
    bool ok = false;
    bool stopped = false;
    CardHeaderRead card;
    std::filesystem::path kept;
    LibraryIntake library;
    RawRecordBuffer raw;
    StatsRecordSet set;
};

// Both uploads first read the card's header again and size and order the upload by it, never by the
// counters in the request (an imported record file replaces those); a card that is not the expected
// kind any more is refused with a message. A stop request (ProgressSink::stopRequested) ends an upload
// before the next record, with the port closed and nothing saved. Any other upload that cannot go on
// is told in one message that says which side failed: the programmer, the card taken out, or a record
// the card would not give. An upload that does not finish writes no file and removes none, so the
// files of the last good upload stay as they were.
//
// An upload that finishes writes its record file to the data folder (replacing the last one) and, when
// the request asks for it, keeps the raw records in uploads/ as well (header block, records in upload
// order, zero block); a file that cannot be written is told, and the upload still counts as done.
// Asked to, it then adds the raw records to the record library, after its files are written; the
// outcome is the caller's to tell (intakeWarning), and a library that fails still leaves the upload done.
//
// The whole log upload on the port: records read oldest first, each after a SYNC, then "tmpRecords.rec"
// (header block, records, zero block). The port stays open from the first record to the last and is
// closed on every path. The kept file's kind is "log" or "packet-log".
LogUpload UploadLogRecords(const UploadRequest& request, Vlp& vlp, Prompts& prompts, ProgressSink& progress);

// The statistics upload: the port is opened and closed for each record; then "tmpStatsRecords.rec"
// (the decoded records as JSON). The kept file, of kind "stats", starts with the header block of the
// card's record area, so the statistics readers take it like any raw statistics file.
StatsUpload UploadStatsRecords(const UploadRequest& request, Vlp& vlp, Prompts& prompts, ProgressSink& progress);

} // namespace cw
