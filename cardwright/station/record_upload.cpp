#include "station/record_upload.h"

#include "reports/file_bytes.h"
#include "station/port_session.h"
#include "station/record_upload_order.h"
#include "station/titles.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace cw {
namespace {

// Stopped ends an upload silently (no SYNC answer, no card, port not open); Unreadable is told.
enum class ReadOutcome { Read, Stopped, Unreadable };

// How the record loop ended: every record read, on the user's stop request, or on a failed read.
enum class LoopEnd { AllRead, StopRequested, Ended };

// The log upload holds the port from its first record to its last; the statistics upload opens and
// closes it for each record, so that polling may run between records.
enum class PortUse { WholeUpload, PerRecord };

// What one kind of record brings to the shared upload.
struct RecordKind {
    CounterSource counters; // the card the header read afresh must show
    const char* fileName;   // in the data folder; replaced only when every record was read
    uint32_t areaOffset;    // card offset of record 0
    PortUse portUse;
    bool refuseEmpty;       // a header that counts no records is told rather than uploaded
    // Makes room in the kind's record set for count records.
    std::function<void(const UploadRequest&, uint32_t count)> size;
    // Keeps the block read for place i of the upload in the kind's record set.
    std::function<void(const UploadRequest&, uint32_t i, const CardBlock& block)> keep;
    // Writes the uploaded records to path; false with the reason in error.
    std::function<bool(const UploadRequest&, const std::filesystem::path& path, std::string& error)> write;
};

// Fetches single records, each after a SYNC, on the port as the record kind uses it. A record read that
// is not answered OK is tried once more; a second failure ends the upload rather than storing the
// reply's fill bytes as if they were a record.
class RecordReader {
public:
    RecordReader(const UploadRequest& request, Vlp& vlp, Prompts& prompts, const RecordKind& kind)
        : vlp_(vlp), programmer_(vlp, prompts, request.port), port_(request.port), cardSlots_(request.cardSlots),
          areaOffset_(kind.areaOffset), portUse_(kind.portUse)
    {
    }

    // Opens the port an upload holds throughout; false when it does not open. The reader closes it.
    bool start() { return portUse_ == PortUse::PerRecord || whole_.emplace(vlp_, port_).isOpen(); }

    // Record k of the record area; a port opened for this record alone is closed again before it returns.
    ReadOutcome read(uint32_t k, CardBlock& block)
    {
        if (whole_)
            return readOn(*whole_, k, block);
        PortSession own(vlp_, port_);
        return own.isOpen() ? readOn(own, k, block) : ReadOutcome::Stopped;
    }

private:
    ReadOutcome readOn(PortSession& port, uint32_t k, CardBlock& block)
    {
        if (!port.sync())
            return ReadOutcome::Stopped;
        const std::optional<uint32_t> base = cardBase(cardSlots_);
        if (!base)
            return ReadOutcome::Stopped;
        const uint32_t address = *base + areaOffset_ + k * kRecordBlockSize;
        std::optional<CardBlock> read = programmer_.ReadCardBlock(address);
        if (!read)
            read = programmer_.ReadCardBlock(address);
        if (!read)
            return ReadOutcome::Unreadable;
        block = *read;
        return ReadOutcome::Read;
    }

    Vlp& vlp_;
    Programmer programmer_;
    int port_;
    SlotFlags cardSlots_;
    uint32_t areaOffset_;
    PortUse portUse_;
    std::optional<PortSession> whole_;
};

void Append(RawRecordBuffer& raw, const CardBlock& block)
{
    std::copy(block.begin(), block.end(), raw.bytes.begin() + static_cast<std::ptrdiff_t>(raw.fill));
    raw.fill += block.size();
}

std::string RecordText(uint32_t position, uint32_t count)
{
    return "Record " + std::to_string(position) + " of " + std::to_string(count);
}

void TellUnreadable(Prompts& prompts, uint32_t position, uint32_t count, uint32_t k)
{
    prompts.message(RecordText(position, count) + " (card record " + std::to_string(k) +
                        ") could not be read from the card. The upload has stopped and nothing was saved.",
                    productTitle, Icon::Warning);
}

void RemoveFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void TellWriteFailure(Prompts& prompts, const std::filesystem::path& path, const std::string& error)
{
    prompts.message("The records were uploaded but " + path.string() + " could not be written: " + error,
                    productTitle, Icon::Warning);
}

// A counter pair the card cannot hold sizes nothing.
bool RefuseDamaged(const CardLogHeader& header, uint32_t count, Prompts& prompts)
{
    CardLogHeader recomputed = header;
    recomputed.recordCount = count;
    if (!headerIsDamaged(recomputed))
        return false;
    prompts.message("The card header is damaged, so its records cannot be uploaded.", productTitle, Icon::Warning);
    return true;
}

// The header block of the card now in the slot; nothing (after a message) when it is not a card of
// the kind this upload reads.
std::optional<CardHeaderRead> ReadHeaderAfresh(UploadRequest& request, Vlp& vlp, Prompts& prompts,
                                               CounterSource expected)
{
    const Identification id = Programmer(vlp, prompts, request.port).IdentifyCard(request.cardSlots);
    if (!id.ok || id.counters != expected) {
        prompts.message(expected == CounterSource::Log
                            ? "The card in the KP7 could not be read as a log data card. Nothing was uploaded."
                            : "The card in the KP7 could not be read as a statistics card. Nothing was uploaded.",
                        productTitle, Icon::Warning);
        return std::nullopt;
    }
    CardHeaderRead read{parseCardLogHeader(id.cardHeader), id.cardHeader};
    LogRecordSet names;
    readSensorNames(id.cardHeader, names);
    request.header = read.header;
    request.cardHeader = read.cardHeader;
    request.sensorNames = names.sensorNames;
    return read;
}

RawRecordBuffer EmptyBuffer(uint32_t count)
{
    return {std::vector<uint8_t>((std::size_t{count} + 1) * kRecordBlockSize, 0), 0};
}

// The records in upload order, the stop request checked before each; a port held for the whole upload
// is closed when the loop returns.
LoopEnd ReadRecords(const UploadRequest& request, const RecordKind& kind, uint32_t count, RawRecordBuffer& raw,
                    Vlp& vlp, Prompts& prompts, ProgressSink& progress)
{
    RecordReader reader(request, vlp, prompts, kind);
    if (!reader.start())
        return LoopEnd::Ended;
    const std::vector<uint32_t> order = UploadOrder(request.header, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (progress.stopRequested())
            return LoopEnd::StopRequested;
        progress.setValue(static_cast<int>(i + 1));
        progress.setText(RecordText(i + 1, count));
        CardBlock block{};
        const ReadOutcome outcome = reader.read(order[i], block);
        if (outcome != ReadOutcome::Read) {
            if (outcome == ReadOutcome::Unreadable)
                TellUnreadable(prompts, i + 1, count, order[i]);
            progress.setValue(0);
            return LoopEnd::Ended;
        }
        kind.keep(request, i, block);
        Append(raw, block);
    }
    return LoopEnd::AllRead;
}

// The upload both kinds share, into upload (a LogUpload or a StatsUpload): the header read afresh
// sizes and orders it, and the record file is written only when every record was read, with the port
// closed again.
template <class Upload>
void UploadRecords(Upload& upload, const UploadRequest& given, const RecordKind& kind, Vlp& vlp, Prompts& prompts,
                   ProgressSink& progress)
{
    UploadRequest request = given;
    const std::optional<CardHeaderRead> card = ReadHeaderAfresh(request, vlp, prompts, kind.counters);
    if (!card)
        return;
    upload.card = *card;
    if (kind.refuseEmpty && request.header.recordCount == 0) {
        prompts.message("No Records available to upload", productTitle, Icon::Warning);
        return;
    }
    const uint32_t count = uploadRecordCount(request.header);
    if constexpr (requires { upload.count; })
        upload.count = count;
    if (RefuseDamaged(request.header, count, prompts))
        return;
    const std::filesystem::path file = request.dataFolder / kind.fileName;
    RemoveFile(file);
    upload.raw = EmptyBuffer(count);
    kind.size(request, count);
    progress.setRange(0, static_cast<int>(count));
    progress.setValue(0);
    const LoopEnd end = ReadRecords(request, kind, count, upload.raw, vlp, prompts, progress);
    if (end != LoopEnd::AllRead) {
        upload.stopped = end == LoopEnd::StopRequested;
        return;
    }
    std::string error;
    if (!kind.write(request, file, error))
        TellWriteFailure(prompts, file, error);
    progress.setValue(0);
    progress.setText("Records uploaded");
    upload.ok = true;
}

} // namespace

LogUpload UploadLogRecords(const UploadRequest& request, Vlp& vlp, Prompts& prompts, ProgressSink& progress)
{
    LogUpload upload;
    const RecordKind kind{
        .counters = CounterSource::Log,
        .fileName = kRecordFileName,
        .areaOffset = 0,
        .portUse = PortUse::WholeUpload,
        .refuseEmpty = false,
        .size =
            [&upload](const UploadRequest& afresh, uint32_t count) {
                upload.set.records.assign(count, LogRecord{});
                upload.set.sensorNames = afresh.sensorNames;
            },
        // A packet-log card's records are kept raw only.
        .keep =
            [&upload](const UploadRequest& afresh, uint32_t i, const CardBlock& block) {
                if (!afresh.header.isPacketLog)
                    decodeLogRecord(block, upload.set.records[i], upload.set);
            },
        // The header block as identified, the records, then the zero block.
        .write =
            [&upload](const UploadRequest& afresh, const std::filesystem::path& path, std::string& error) {
                std::vector<uint8_t> bytes(afresh.cardHeader.begin(), afresh.cardHeader.end());
                bytes.insert(bytes.end(), upload.raw.bytes.begin(), upload.raw.bytes.end());
                return replaceFileBytes(path, bytes, error);
            },
    };
    UploadRecords(upload, request, kind, vlp, prompts, progress);
    if (upload.ok && !upload.card.header.isPacketLog)
        rebuildLogSummary(upload.set);
    return upload;
}

StatsUpload UploadStatsRecords(const UploadRequest& request, Vlp& vlp, Prompts& prompts, ProgressSink& progress)
{
    StatsUpload upload;
    const RecordKind kind{
        .counters = CounterSource::Statistics,
        .fileName = kStatsRecordFileName,
        .areaOffset = statsAreaOffset,
        .portUse = PortUse::PerRecord,
        .refuseEmpty = true,
        .size =
            [&upload](const UploadRequest&, uint32_t count) {
                upload.set.statsRecords.assign(count, StatsRecord{});
            },
        .keep =
            [&upload](const UploadRequest&, uint32_t i, const CardBlock& block) {
                decodeStatsRecord(block, upload.set.statsRecords[i]);
            },
        // The decoded records as JSON.
        .write =
            [&upload](const UploadRequest&, const std::filesystem::path& path, std::string& error) {
                return replaceFileText(path, statsRecordSetToJson(upload.set), error);
            },
    };
    UploadRecords(upload, request, kind, vlp, prompts, progress);
    return upload;
}

} // namespace cw
