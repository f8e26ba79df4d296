#include "station/record_upload.h"

#include "base/file_bytes.h"
#include "reports/raw_record_file.h"
#include "station/port_session.h"
#include "station/record_upload_order.h"
#include "base/titles.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace cw {
namespace {

// How the record loop ended: every record read, on the user's stop request, or on a record that could
// not be read (at position of the upload, from 1, card record cardRecord).
struct LoopEnd {
    enum class How { AllRead, StopRequested, Failed } how = How::AllRead;
    uint32_t position = 0;
    uint32_t cardRecord = 0;
};

// The log upload holds the port from its first record to its last; the statistics upload opens and
// closes it for each record, so that polling may run between records.
enum class PortUse { WholeUpload, PerRecord };

// The kept file's name: the first validator serial number among the records, and the card kind.
struct KeptAs {
    std::optional<uint32_t> serial;
    std::string kind;
};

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
    // Writes the uploaded records to path, given them as a raw record file; false with the reason in error.
    std::function<bool(const std::filesystem::path& path, std::span<const uint8_t> rawFile, std::string& error)>
        write;
    std::function<KeptAs(const UploadRequest&)> keptAs;
    // The kind the record library files the upload under.
    std::function<library::UploadKind(const UploadRequest&)> libraryKind;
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

    // Record k of the record area; false when the port does not open, the SYNC before it is not answered
    // OK, no slot holds a card or the card does not give the record. A port held for the whole upload is
    // opened for its first record and closed with the reader; one opened for this record alone is closed
    // again before this returns.
    bool read(uint32_t k, CardBlock& block)
    {
        if (portUse_ == PortUse::PerRecord) {
            PortSession own(vlp_, port_);
            return own.isOpen() && readOn(own, k, block);
        }
        if (!whole_)
            whole_.emplace(vlp_, port_);
        return whole_->isOpen() && readOn(*whole_, k, block);
    }

private:
    bool readOn(PortSession& port, uint32_t k, CardBlock& block)
    {
        const std::optional<uint32_t> base = cardBase(cardSlots_);
        if (!port.sync() || !base)
            return false;
        const uint32_t address = *base + areaOffset_ + k * kRecordBlockSize;
        std::optional<CardBlock> read = programmer_.ReadCardBlock(address);
        if (!read)
            read = programmer_.ReadCardBlock(address);
        if (read)
            block = *read;
        return read.has_value();
    }

    Vlp& vlp_;
    Programmer programmer_;
    int port_;
    SlotFlags cardSlots_;
    uint32_t areaOffset_;
    PortUse portUse_;
    std::optional<PortSession> whole_;
};

// Which side an upload that could not go on lost: the programmer, the card, or neither that a check shows.
enum class FailedSide { Programmer, Card, Neither };

// The check after a failure keeps its own complaints to itself: the user gets one message, the upload's.
class Unspoken : public MessageOnlyPrompts {
public:
    Answer message(const std::string&, const std::string&, Icon, Buttons) override { return Answer::Ok; }
};

// Asked with the upload's port closed: a programmer that fails its check (port gone, no answer), or no
// card any more in the slot the upload reads.
FailedSide FindFailedSide(const UploadRequest& request, Vlp& vlp)
{
    Unspoken quiet;
    const CheckResult check = Programmer(vlp, quiet, request.port).CheckProgrammer();
    if (!check.ok)
        return FailedSide::Programmer;
    const SlotFlags was = request.cardSlots;
    const SlotFlags now = check.cardSlots;
    const bool cardOut = was.slotACard == 1 ? now.slotACard != 1 : was.otherSlotCard == 1 && now.otherSlotCard != 1;
    return cardOut ? FailedSide::Card : FailedSide::Neither;
}

void Append(RawRecordBuffer& raw, const CardBlock& block)
{
    std::copy(block.begin(), block.end(), raw.bytes.begin() + static_cast<std::ptrdiff_t>(raw.fill));
    raw.fill += block.size();
}

std::string Place(uint32_t position, uint32_t count)
{
    return std::to_string(position) + " of " + std::to_string(count);
}

std::string RecordText(uint32_t position, uint32_t count)
{
    return "Record " + Place(position, count);
}

void TellFailedRecord(Prompts& prompts, FailedSide side, const LoopEnd& end, uint32_t count)
{
    const std::string where = " at record " + Place(end.position, count) + ".";
    std::string text;
    switch (side) {
    case FailedSide::Programmer: text = "The KP7 programmer stopped answering" + where; break;
    case FailedSide::Card: text = "The card was taken out of the KP7" + where; break;
    case FailedSide::Neither:
        text = RecordText(end.position, count) + " (card record " + std::to_string(end.cardRecord) +
               ") could not be read from the card.";
        break;
    }
    prompts.message(text + " The upload has stopped and nothing was saved.", productTitle, Icon::Warning);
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

// The refusal of a header read afresh: the side that failed when a check finds one, else the card kind.
void TellHeaderRefused(const UploadRequest& request, Vlp& vlp, Prompts& prompts, CounterSource expected,
                       bool headerRead)
{
    const FailedSide side = headerRead ? FailedSide::Neither : FindFailedSide(request, vlp);
    std::string text;
    if (side == FailedSide::Programmer)
        text = "The KP7 programmer stopped answering.";
    else if (side == FailedSide::Card)
        text = "The card was taken out of the KP7.";
    else
        text = expected == CounterSource::Log ? "The card in the KP7 could not be read as a log data card."
                                              : "The card in the KP7 could not be read as a statistics card.";
    prompts.message(text + " Nothing was uploaded.", productTitle, Icon::Warning);
}

// The header block of the card now in the slot; nothing (after a message) when it is not a card of
// the kind this upload reads.
std::optional<CardHeaderRead> ReadHeaderAfresh(UploadRequest& request, Vlp& vlp, Prompts& prompts,
                                               CounterSource expected)
{
    const Identification id = Programmer(vlp, prompts, request.port).IdentifyCard(request.cardSlots);
    if (!id.ok || id.counters != expected) {
        TellHeaderRefused(request, vlp, prompts, expected, id.ok);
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
    const std::vector<uint32_t> order = UploadOrder(request.header, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (progress.stopRequested())
            return {LoopEnd::How::StopRequested};
        progress.setValue(static_cast<int>(i + 1));
        progress.setText(RecordText(i + 1, count));
        CardBlock block{};
        if (!reader.read(order[i], block)) {
            progress.setValue(0);
            return {LoopEnd::How::Failed, i + 1, order[i]};
        }
        kind.keep(request, i, block);
        Append(raw, block);
    }
    return {};
}

// The upload's own raw record file in uploads/; an empty path (after a message) when it cannot be written.
std::filesystem::path KeepUpload(const UploadRequest& request, const KeptAs& as, std::span<const uint8_t> rawFile,
                                 Prompts& prompts)
{
    const std::filesystem::path folder = request.dataFolder / kKeptUploadsFolder;
    const std::string stem = keptUploadStem(as.serial, as.kind, request.clock());
    std::string error;
    if (std::optional<std::filesystem::path> kept = keepUploadFile(folder, stem, rawFile, error))
        return *kept;
    TellWriteFailure(prompts, folder / (stem + ".nrc"), error);
    return {};
}

template <class Records>
std::optional<uint32_t> FirstSerial(const Records& records)
{
    for (const auto& record : records)
        if (record.serialNumber != 0)
            return record.serialNumber;
    return std::nullopt;
}

// The upload both kinds share, into upload (a LogUpload or a StatsUpload): the header read afresh
// sizes and orders it, and the files are written only when every record was read, with the port
// closed again. One that does not finish leaves the files of the last upload as they are.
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
    upload.raw = EmptyBuffer(count);
    kind.size(request, count);
    progress.setRange(0, static_cast<int>(count));
    progress.setValue(0);
    const LoopEnd end = ReadRecords(request, kind, count, upload.raw, vlp, prompts, progress);
    if (end.how == LoopEnd::How::StopRequested)
        upload.stopped = true;
    if (end.how == LoopEnd::How::Failed)
        TellFailedRecord(prompts, FindFailedSide(request, vlp), end, count);
    if (end.how != LoopEnd::How::AllRead)
        return;
    const std::vector<uint8_t> rawFile =
        rawRecordFileBytes(request.cardHeader, std::span(upload.raw.bytes.data(), upload.raw.fill));
    const std::filesystem::path file = request.dataFolder / kind.fileName;
    std::string error;
    if (!kind.write(file, rawFile, error))
        TellWriteFailure(prompts, file, error);
    if (request.keepUpload)
        upload.kept = KeepUpload(request, kind.keptAs(request), rawFile, prompts);
    if (request.addToLibrary && libraryLocation(request.dataFolder)) {
        progress.setText("Adding the records to the library");
        const std::filesystem::path shown = upload.kept.empty() ? file : upload.kept;
        upload.library = addUploadToLibrary(rawFile, kind.libraryKind(request), {request.dataFolder, shown.string(), {}});
    }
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
        .write = [](const std::filesystem::path& path, std::span<const uint8_t> rawFile,
                    std::string& error) { return replaceFileBytes(path, rawFile, error); },
        .keptAs =
            [&upload](const UploadRequest& afresh) {
                return KeptAs{FirstSerial(upload.set.records), afresh.header.isPacketLog ? "packet-log" : "log"};
            },
        .libraryKind =
            [](const UploadRequest& afresh) {
                return afresh.header.isPacketLog ? library::UploadKind::PacketLog : library::UploadKind::Log;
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
            [&upload](const std::filesystem::path& path, std::span<const uint8_t>, std::string& error) {
                return replaceFileText(path, statsRecordSetToJson(upload.set), error);
            },
        .keptAs = [&upload](const UploadRequest&) { return KeptAs{FirstSerial(upload.set.statsRecords), "stats"}; },
        .libraryKind = [](const UploadRequest&) { return library::UploadKind::Stats; },
    };
    UploadRecords(upload, request, kind, vlp, prompts, progress);
    return upload;
}

} // namespace cw
