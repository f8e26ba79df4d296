#include "station/record_upload.h"

#include "reports/file_bytes.h"
#include "station/record_upload_order.h"
#include "station/titles.h"

#include <algorithm>
#include <optional>

namespace cw {
namespace {

constexpr uint8_t kSync = 0x11;

// Stopped ends an upload silently (no SYNC answer, no card, port not open); Unreadable is told.
enum class ReadOutcome { Read, Stopped, Unreadable };

// Fetches single records. A record read that is not answered OK is tried once more; a second failure
// ends the upload rather than storing the reply's fill bytes as if they were a record.
class RecordReader {
public:
    RecordReader(const UploadRequest& request, Vlp& vlp, Prompts& prompts)
        : vlp_(vlp), programmer_(vlp, prompts, request.port), cardSlots_(request.cardSlots)
    {
    }

    // The port is already open.
    ReadOutcome ReadLogRecord(uint32_t k, LogRecord& slot, LogRecordSet& set, RawRecordBuffer& raw, bool packetLog)
    {
        std::optional<CardBlock> block;
        const ReadOutcome outcome = readBlock(k * kRecordBlockSize, block);
        if (outcome != ReadOutcome::Read)
            return outcome;
        if (!packetLog)
            decodeLogRecord(*block, slot, set);
        append(raw, *block);
        return ReadOutcome::Read;
    }

    // Opens and closes the port itself.
    ReadOutcome ReadStatsRecord(uint32_t k, StatsRecord& slot, RawRecordBuffer& raw, int port)
    {
        if (vlp_.OpenPort(port) != 1)
            return ReadOutcome::Stopped;
        std::optional<CardBlock> block;
        const ReadOutcome outcome = readBlock(statsAreaOffset + k * kRecordBlockSize, block);
        vlp_.CloseComm();
        if (outcome != ReadOutcome::Read)
            return outcome;
        decodeStatsRecord(*block, slot);
        append(raw, *block);
        return ReadOutcome::Read;
    }

private:
    ReadOutcome readBlock(uint32_t offset, std::optional<CardBlock>& block)
    {
        vlp_.SetRetryParameters(1, 0);
        if (!replyIsOk(vlp_.Command(makeCommand({kSync})))) {
            vlp_.SetRetryParameters(1, 3);
            return ReadOutcome::Stopped;
        }
        if (cardSlots_.slotACard != 1 && cardSlots_.otherSlotCard != 1)
            return ReadOutcome::Stopped;
        const uint32_t address = (cardSlots_.slotACard == 1 ? slotABase : otherSlotBase) + offset;
        block = programmer_.ReadCardBlock(address);
        if (!block)
            block = programmer_.ReadCardBlock(address);
        return block ? ReadOutcome::Read : ReadOutcome::Unreadable;
    }

    static void append(RawRecordBuffer& raw, const CardBlock& block)
    {
        std::copy(block.begin(), block.end(), raw.bytes.begin() + static_cast<std::ptrdiff_t>(raw.fill));
        raw.fill += block.size();
    }

    Vlp& vlp_;
    Programmer programmer_;
    SlotFlags cardSlots_;
};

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

void WriteRecordFile(const UploadRequest& request, const RawRecordBuffer& raw, Prompts& prompts)
{
    std::vector<uint8_t> bytes(request.cardHeader.begin(), request.cardHeader.end());
    bytes.insert(bytes.end(), raw.bytes.begin(), raw.bytes.end());
    const std::filesystem::path path = request.dataFolder / kRecordFileName;
    std::string error;
    if (!replaceFileBytes(path, bytes, error))
        TellWriteFailure(prompts, path, error);
}

} // namespace

LogUpload UploadLogRecords(const UploadRequest& given, Vlp& vlp, Prompts& prompts, ProgressSink& progress)
{
    LogUpload upload;
    UploadRequest request = given;
    const std::optional<CardHeaderRead> card = ReadHeaderAfresh(request, vlp, prompts, CounterSource::Log);
    if (!card)
        return upload;
    upload.card = *card;
    upload.count = uploadRecordCount(request.header);
    if (RefuseDamaged(request.header, upload.count, prompts))
        return upload;
    RemoveFile(request.dataFolder / kRecordFileName);
    upload.raw = EmptyBuffer(upload.count);
    upload.set.records.assign(upload.count, LogRecord{});
    upload.set.sensorNames = request.sensorNames;
    progress.setRange(0, static_cast<int>(upload.count));
    progress.setValue(0);
    if (vlp.OpenPort(request.port) != 1) {
        vlp.CloseComm();
        return upload;
    }
    RecordReader reader(request, vlp, prompts);
    const std::vector<uint32_t> order = UploadOrder(request.header, upload.count);
    for (uint32_t h = 0; h < upload.count; ++h) {
        if (progress.stopRequested()) {
            upload.stopped = true;
            vlp.CloseComm();
            return upload;
        }
        progress.setValue(static_cast<int>(h + 1));
        progress.setText(RecordText(h + 1, upload.count));
        const ReadOutcome outcome =
            reader.ReadLogRecord(order[h], upload.set.records[h], upload.set, upload.raw, request.header.isPacketLog);
        if (outcome != ReadOutcome::Read) {
            if (outcome == ReadOutcome::Unreadable)
                TellUnreadable(prompts, h + 1, upload.count, order[h]);
            progress.setValue(0);
            vlp.CloseComm();
            return upload;
        }
    }
    vlp.CloseComm();
    WriteRecordFile(request, upload.raw, prompts);
    progress.setValue(0);
    progress.setText("Records uploaded");
    if (!request.header.isPacketLog)
        rebuildLogSummary(upload.set);
    upload.ok = true;
    return upload;
}

StatsUpload UploadStatsRecords(const UploadRequest& given, Vlp& vlp, Prompts& prompts, ProgressSink& progress)
{
    StatsUpload upload;
    UploadRequest request = given;
    const std::optional<CardHeaderRead> card = ReadHeaderAfresh(request, vlp, prompts, CounterSource::Statistics);
    if (!card)
        return upload;
    upload.card = *card;
    if (request.header.recordCount == 0) {
        prompts.message("No Records available to upload", productTitle, Icon::Warning);
        return upload;
    }
    const uint32_t count = uploadRecordCount(request.header);
    if (RefuseDamaged(request.header, count, prompts))
        return upload;
    const std::filesystem::path file = request.dataFolder / kStatsRecordFileName;
    RemoveFile(file);
    upload.set.statsRecords.assign(count, StatsRecord{});
    upload.raw = EmptyBuffer(count);
    progress.setRange(0, static_cast<int>(count));
    progress.setValue(0);
    RecordReader reader(request, vlp, prompts);
    const std::vector<uint32_t> order = UploadOrder(request.header, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (progress.stopRequested()) {
            upload.stopped = true;
            return upload;
        }
        progress.setValue(static_cast<int>(i + 1));
        progress.setText(RecordText(i + 1, count));
        const ReadOutcome outcome = reader.ReadStatsRecord(order[i], upload.set.statsRecords[i], upload.raw,
                                                           request.port);
        if (outcome != ReadOutcome::Read) {
            if (outcome == ReadOutcome::Unreadable)
                TellUnreadable(prompts, i + 1, count, order[i]);
            progress.setValue(0);
            return upload;
        }
    }
    std::string error;
    if (!replaceFileText(file, statsRecordSetToJson(upload.set), error))
        TellWriteFailure(prompts, file, error);
    progress.setValue(0);
    progress.setText("Records uploaded");
    upload.ok = true;
    return upload;
}

} // namespace cw
