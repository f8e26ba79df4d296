/*
 * Runs randomly chosen card jobs of the station code against a simulated programmer and judges
 * each outcome. An action's Prepare draws its parameters, puts a card in the simulator and
 * remembers what to expect; Run makes the same station calls as the program; Check compares the
 * result with simulator memory, the card bytes or the record file. The three must run in that
 * order on one object, because they pass their data through its members. In a verdict, ok says
 * whether the job succeeded, while wrong lists outcomes that are not acceptable even when it
 * failed. World holds what the actions share: simulator, link library, seal library, folders and
 * the current card slot.
 */
#include "actions.h"

#include "card_maker.h"
#include "compose/update_card.h"
#include "download_target.h"
#include "base/file_bytes.h"
#include "cards/card_image.h"
#include "station/format_actions.h"
#include "app/polling.h"
#include "station/programmer.h"
#include "station/record_upload.h"
#include "app/startup.h"
#include "update_codes.h"
#include "vlplink/vlplink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace soak {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kBlock = 1024;

// Both ends are included and lo must not exceed hi. A draw of 27 for 0 to 9 gives 27 % 10 = 7.
// Plain modulo gives the same values for one seed with every standard library, which the standard
// distributions do not promise.
int Between(std::mt19937_64& random, int lo, int hi)
{
    return lo + static_cast<int>(random() % static_cast<uint64_t>(hi - lo + 1));
}

Bytes RandomBytes(std::mt19937_64& random, size_t count)
{
    // Takes one draw per byte and keeps its low eight bits, so the count also decides how far the
    // shared random sequence advances.
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

Bytes ReadAll(const std::filesystem::path& path)
{
    Bytes bytes;
    std::string error;
    // The error text is dropped; callers judge only by the bytes they get back.
    cw::readFileBytes(path, bytes, error);
    return bytes;
}

Bytes Slice(const Bytes& bytes, size_t at, size_t count)
{
    // The result can be shorter than count: for 1500 bytes, a slice of 1024 from offset 1024 holds
    // 476 bytes, and one that starts at or past the end is empty.
    if (at >= bytes.size())
        return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + count)));
}

struct NoProgress : cw::ProgressSink {
    void show() override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
    void setText(const std::string&) override {}
    // No job is ever stopped from the progress side, so a failure has another cause than a user's
    // cancel.
    bool stopRequested() const override { return false; }
};

// A card that earlier work might have left: blank, erased or random bytes, a log or a statistics card.
Bytes SomeCard(std::mt19937_64& random, bool& stats)
{
    // Set on every call, as only the statistics case turns it on and the caller's variable may
    // hold an older value.
    stats = false;
    switch (Between(random, 0, 4)) {
    case 0: return {};
    case 1: return RandomBytes(random, kBlock * static_cast<size_t>(Between(random, 1, 4)));
    case 2: {
        cardmaker::LogCardOptions options;
        options.records = Between(random, 0, 20);
        // More than the 20 records possible here, so this log never wraps.
        options.capacity = 30;
        options.seed = static_cast<uint32_t>(random());
        return cardmaker::MakeLogCard(options);
    }
    case 3: {
        stats = true;
        cardmaker::StatsCardOptions options;
        options.records = Between(random, 1, 4);
        options.seed = static_cast<uint32_t>(random());
        return cardmaker::MakeStatsCard(options);
    }
    default: return Bytes(kBlock * 2, 0xFF);
    }
}

// The record file of an upload holds this before the upload, so a failure that writes it shows.
const Bytes kSentinel = {'s', 'o', 'a', 'k', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};

void PlantSentinel(const std::filesystem::path& file)
{
    // The write error is not reported here; if the file was not written, CheckUntouched would
    // compare against whatever is there.
    std::string error;
    cw::replaceFileBytes(file, kSentinel, error);
}

// A failed action leaves the record file as it was, or removed; never new content.
void CheckUntouched(const std::filesystem::path& file, Verdict& verdict)
{
    // Existence is tested first because a removed file is allowed, yet would not compare equal to
    // the sentinel.
    if (std::filesystem::exists(file) && ReadAll(file) != kSentinel)
        verdict.wrong.push_back(file.filename().string() + " was written by a failed upload");
}

// ---- identification: a polling tick, or the check and identification that start every card command ----

class Identify : public Action {
public:
    // With tick set, Run makes one polling observation and nothing more; without it, Run also
    // makes sure that a card is identified.
    explicit Identify(bool tick) : tick_(tick) {}
    const char* Name() const override { return tick_ ? "poll" : "identify"; }

    int Prepare(World& world, std::mt19937_64& random) override
    {
        // One run in ten leaves the slot empty.
        present_ = Between(random, 0, 9) != 0;
        const Bytes card = SomeCard(random, stats_);
        world.InsertCard(card, present_);
        // Both blocks are read back from the simulator, after the insert, rather than taken from
        // card: a card shorter than a block then comes filled up to the full 1024 bytes that an
        // identification returns.
        header_ = world.CardMemory(kBlock);
        area_ = world.CardMemory(kBlock, cw::statsAreaOffset);
        // Only polling ticks, about one in four, tell observePort that the card is already
        // identified. Check therefore accepts a run that brings no identification.
        identified_ = tick_ && Between(random, 0, 3) == 0;
        return 3 + 16;
    }

    void Run(World& world) override
    {
        seen_ = cw::observePort(world.vlp, world.prompts, World::kPort, identified_);
        // Only when the observation brought no identification is one asked for here, and it needs
        // the slot flags of a successful check.
        if (!tick_ && seen_.check.ok && !seen_.identification)
            seen_.identification = cw::Programmer(world.vlp, world.prompts, World::kPort).IdentifyCard(seen_.check.cardSlots);
    }

    Verdict Check(World& world, bool cardMoved) override
    {
        Verdict v;
        // An absent identification does not count as a failure; one that was tried and failed
        // does.
        v.ok = seen_.check.ok && (!seen_.identification || seen_.identification->ok);
        const bool other = world.OtherSlot();
        // The flags can be predicted only if the card stayed where it was. At most one is set: a
        // card present in the other slot must give 0 for slot A and 1 for the other slot.
        if (seen_.check.ok && !cardMoved &&
            (seen_.check.cardSlots.slotACard != (present_ && !other ? 1 : 0) ||
             seen_.check.cardSlots.otherSlotCard != (present_ && other ? 1 : 0)))
            v.wrong.push_back("slot flags do not match the slots");
        if (seen_.identification && seen_.identification->ok) {
            if (!present_)
                v.wrong.push_back("a card was identified in an empty slot");
            const cw::CardBlock& got = seen_.identification->cardHeader;
            // A statistics card is identified by the block at the start of its statistics area,
            // other cards by their first block.
            const Bytes& expected = stats_ ? area_ : header_;
            if (!std::equal(got.begin(), got.end(), expected.begin(), expected.end()))
                v.wrong.push_back("identified header differs from the card's");
        }
        return v;
    }

private:
    bool tick_;
    bool present_ = true, stats_ = false, identified_ = false;
    Bytes header_, area_;
    cw::PollObservation seen_;
};

// ---- writing cards: the formats and the option update card ----

class WriteCard : public Action {
public:
    // Shared course of the card writers: a subclass draws its parameters in choose and makes the
    // image file in build, while this class inserts the old card, writes the image and checks the
    // memory. The old card has random content, so a write must cope with whatever was there.
    int Prepare(World& world, std::mt19937_64& random) override
    {
        bool stats = false;
        Bytes card = SomeCard(random, stats);
        // An empty card is replaced by one erased block, so there is memory to write to.
        if (card.empty())
            card = Bytes(kBlock, 0xFF);
        world.InsertCard(card);
        // Kept so that Check can tell a card whose first block was never touched from one that was
        // partly written.
        before_ = world.CardMemory(kBlock);
        choose(random);
        image_.clear();
        return 40;
    }

    void Run(World& world) override
    {
        const std::optional<std::filesystem::path> image = build(world);
        // Without an image nothing is written to the card, and Check reports the failed build
        // before it looks at ok_ or the memory.
        if (!image) {
            built_ = false;
            return;
        }
        built_ = true;
        // Read before the write starts, so Check compares the card with the file as it was handed
        // over.
        image_ = ReadAll(*image);
        NoProgress progress;
        ok_ = cw::WriteFormattedCard(*image, nullptr, world.vlp, World::kPort, world.prompts, progress);
    }

    Verdict Check(World& world, bool) override
    {
        Verdict v;
        v.ok = ok_;
        // The builders get no link object, so trouble on the link is no excuse for a failed build;
        // it always counts as wrong.
        if (!built_) {
            v.wrong.push_back("the image was not built: " + world.prompts.last);
            return v;
        }
        // The image header's block count says how much of the file goes to the card.
        const size_t blocks = image_[0] | image_[1] << 8;
        // The count is stored low byte first: bytes 0x10 and 0x01 mean 16 + 256 = 272 blocks. The
        // area starts after the image header, which itself does not go to the card.
        const Bytes area = Slice(image_, cw::kImageHeaderSize, blocks * cw::kTransferBlockSize);
        const Bytes memory = world.CardMemory(area.size());
        // Only a write that reported success has to match in full; the message gives the first
        // differing offset.
        if (ok_ && memory != area)
            v.wrong.push_back("card memory differs from the image written from offset " +
                              std::to_string(std::mismatch(memory.begin(), memory.end(), area.begin()).first -
                                             memory.begin()) +
                              " of " + std::to_string(area.size()));
        // A write cut short reads as the kind written only when none of it landed or all of it did.
        const Bytes header = Slice(memory, 0, kBlock);
        const cw::CardKind kind = Kind(header);
        // Each condition excludes a harmless case. A blank card is not taken for a finished one;
        // memory equal to the area means that all of it landed and only the report failed; a first
        // block equal to before_ means that the old card was already of this kind and its header
        // was not touched.
        if (!ok_ && kind != cw::CardKind::Blank && kind == Kind(Slice(area, 0, kBlock)) && memory != area &&
            header != before_)
            v.wrong.push_back("a write cut short left a card that reads as the kind written");
        return v;
    }

protected:
    // Called from Prepare, after the old card is drawn, so the order of random draws stays the
    // same for a given seed.
    virtual void choose(std::mt19937_64& random) = 0;
    // Called from Run. An empty result means that no image was made; Check then quotes the last
    // prompt as the reason.
    virtual std::optional<std::filesystem::path> build(World& world) = 0;

    // The slot is read when the image is built, so the image is made for the slot that World uses
    // at that moment.
    cw::ImageTarget target(World& world) const { return {world.data, world.OtherSlot(), cw::TodayCreationTime()}; }
    cw::CardNumberFn cardNumber(World& world) const
    {
        // The function holds a reference to world, which must outlive it.
        return [&world](uint8_t* block) { return world.seal.CreateCardNumber(block); };
    }

    static cw::CardKind Kind(const Bytes& block)
    {
        // Starts as zeros, so a block shorter than a header is classified with zero bytes at its
        // end; a longer one is cut.
        cw::CardBlock header{};
        std::copy_n(block.begin(), std::min(block.size(), header.size()), header.begin());
        return cw::classifyCard(header);
    }

    bool built_ = false, ok_ = false;
    Bytes image_, before_;
};

class Format : public WriteCard {
public:
    const char* Name() const override { return "format"; }

private:
    // 0 to 3 are made by PrepareFormatCard, 4 is the statistics card with a builder of its own.
    void choose(std::mt19937_64& random) override { format_ = Between(random, 0, 4); }

    std::optional<std::filesystem::path> build(World& world) override
    {
        // The payload files are looked up in the codes folder, which World::Start must have
        // filled.
        const cw::PayloadPaths payload = cw::payloadPaths({world.codes});
        if (format_ == 4) {
            std::string validatorType;
            const cw::StatsFormatRequest request{target(world), payload.ucd_1298, {true, "80417"}};
            return cw::BuildStatsCardImage(request, validatorType, cardNumber(world), world.prompts);
        }
        // log, packet log, hostless refill, initialisation
        const bool log = format_ <= 1;
        // The three flags by format_: 0 sets only the first, 1 the first and third, 2 none, 3 only
        // the second.
        const cw::FormatRequest request{log, format_ == 3, format_ == 1, target(world), payload.ucd_1298_init_only};
        return cw::PrepareFormatCard(request, world.prompts);
    }

    int format_ = 0;
};

class OptionCard : public WriteCard {
public:
    const char* Name() const override { return "update-card"; }

private:
    void choose(std::mt19937_64& random) override
    {
        st_ = Between(random, 0, 1) == 1;
        // The lower limit of 10000 keeps the PIN at five digits without a leading zero.
        pin_ = std::to_string(Between(random, 10000, 99999));
    }

    std::optional<std::filesystem::path> build(World& world) override
    {
        // The settings are fresh defaults on each run, so st_, the PIN and the slot are what the
        // actions vary.
        cw::UpdateSet set;
        cw::DatasetModel dataset;
        const cw::InterfacePage page;
        const cw::PayoutDeviceTable devices{};
        const cw::BezelSettings bezel;
        std::string cardInterface;
        const std::optional<cw::CrcTable> crc;
        cw::UpdateBuildContext context{.set = set,
                                       .dataset = dataset,
                                       .interfacePage = page,
                                       .payoutDevices = devices,
                                       .bezel = bezel,
                                       .cardInterface = cardInterface,
                                       .crc = crc,
                                       .dataFolder = world.data,
                                       .imageFile = world.data / cw::kCardFileName,
                                       .codeFolders = {world.codes},
                                       .otherSlotCard = world.OtherSlot(),
                                       .pin = {true, pin_},
                                       .createCardNumber = cardNumber(world),
                                       .sdFolder = {}};
        const cw::UpdateBuild build = cw::BuildOptionImage(context, st_, set.validatorType, world.prompts);
        // Passed on as no image, which WriteCard::Check reports as a failed build.
        if (!build.result)
            return std::nullopt;
        return build.written;
    }

    bool st_ = false;
    std::string pin_;
};

// ---- uploads ----

class Upload : public Action {
public:
    void Run(World& world) override
    {
        // Follows the station's order: the check supplies the slot flags that the identification
        // needs, and the identified block supplies the header for the request.
        cw::Programmer kp7(world.vlp, world.prompts, World::kPort);
        const cw::CheckResult check = kp7.CheckProgrammer();
        // Returning here or after the identification skips upload, so the result stays as it was
        // and the record file must still hold the sentinel.
        if (!check.ok)
            return;
        const cw::Identification id = kp7.IdentifyCard(check.cardSlots);
        if (!id.ok)
            return;
        cw::CardLogHeader header;
        cw::LogRecordSet names;
        cw::RawRecordBuffer raw;
        // Decodes the identified block into three outputs; only the header and the sensor names go
        // into the request.
        cw::ReadCardHeader(id.cardHeader, header, names, raw);
        cw::UploadRequest request;
        request.port = World::kPort;
        request.cardSlots = check.cardSlots;
        request.header = header;
        request.cardHeader = id.cardHeader;
        request.sensorNames = names.sensorNames;
        request.dataFolder = world.data;
        upload(world, request);
    }

    // A success has the card's records and its record file; a failure left the record file alone.
    Verdict Check(World&, bool) override
    {
        Verdict v;
        v.ok = uploaded();
        if (!v.ok) {
            CheckUntouched(file_, v);
            return v;
        }
        // First the bytes held in memory, then the file, whose check differs between log and
        // statistics uploads.
        checkRecords(raw(), v);
        checkSaved(v);
        return v;
    }

protected:
    // A subclass supplies the upload call, its outcome, the uploaded bytes and the check of the
    // saved file.
    virtual void upload(World& world, const cw::UploadRequest& request) = 0;
    virtual bool uploaded() const = 0;
    virtual const Bytes& raw() const = 0;
    virtual void checkSaved(Verdict& v) const = 0;

    // Puts card_ in the slot; the record file holds the sentinel until an upload writes it.
    void load(World& world, const char* recordFile)
    {
        world.InsertCard(card_);
        file_ = world.data / recordFile;
        // Planted before Run, so that content written by a failed upload can be recognised.
        PlantSentinel(file_);
    }

    // count records one after the other from card offset first, oldest first.
    void recordsInOrder(size_t first, int count)
    {
        // From offset 1024 with a count of 3 this gives 1024, 2048 and 3072.
        recordOffsets_.clear();
        for (int i = 0; i < count; ++i)
            recordOffsets_.push_back(first + static_cast<size_t>(i) * kBlock);
    }

    // The records as the card file holds them, oldest first, then the zero block the upload ends with.
    void checkRecords(const Bytes& got, Verdict& v) const
    {
        Bytes expected;
        for (size_t offset : recordOffsets_) {
            const Bytes record = Slice(card_, offset, kBlock);
            expected.insert(expected.end(), record.begin(), record.end());
        }
        // resize appends one block of zeros: two records make an expected length of 3072 bytes.
        expected.resize(expected.size() + kBlock, 0);
        if (got != expected) {
            // Handles different lengths too, stopping at the end of the shorter one. A first
            // difference at byte 2500 is reported as record 2, counted from zero.
            const size_t at = static_cast<size_t>(
                std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
            v.wrong.push_back("uploaded records differ from the card file from record " + std::to_string(at / kBlock) +
                              " (" + std::to_string(got.size() / kBlock) + " blocks, " +
                              std::to_string(expected.size() / kBlock) + " expected)" + layout_);
        }
    }

    std::filesystem::path file_;        // the record file the upload writes
    Bytes card_;
    std::vector<size_t> recordOffsets_; // card offsets of the records, oldest first
    std::string layout_;                // how the card was filled, for the report
};

// An upload through one of the station's upload functions, keeping what it returned.
template <class Result>
class UploadOf : public Upload {
protected:
    using Function = Result (*)(const cw::UploadRequest&, cw::Vlp&, cw::Prompts&, cw::ProgressSink&);
    // Takes one of the station's plain upload functions; its return type sets the type of result_,
    // which must have ok and raw.bytes.
    explicit UploadOf(Function function) : function_(function) {}

    void upload(World& world, const cw::UploadRequest& request) override
    {
        NoProgress progress;
        // Kept in full, because Check runs later and needs the status, the bytes and details such
        // as the record count.
        result_ = function_(request, world.vlp, world.prompts, progress);
    }
    bool uploaded() const override { return result_.ok; }
    const Bytes& raw() const override { return result_.raw.bytes; }

    Result result_;

private:
    Function function_;
};

// Uploads log cards whose records may have wrapped, so the order expected from the upload can
// differ from the order on the card.
class LogUpload : public UploadOf<cw::LogUpload> {
public:
    LogUpload() : UploadOf(cw::UploadLogRecords) {}
    const char* Name() const override { return "log-upload"; }

    int Prepare(World& world, std::mt19937_64& random) override
    {
        // Either a card not yet full (written from some index on) or one that wrapped from index 0:
        // validators write event e at index (start + e) mod capacity + 1.
        cardmaker::LogCardOptions options;
        options.capacity = Between(random, 4, 40);
        if (Between(random, 0, 2) == 0) {
            options.start = 0;
            // At least one more than the capacity, so this branch always overwrites old records,
            // at times going round twice.
            options.records = Between(random, options.capacity + 1, 2 * options.capacity + 3);
        } else {
            options.start = Between(random, 0, options.capacity - 1);
            // Limited to the space left after start, so the last record ends at or before the
            // card's last index and nothing wraps.
            options.records = Between(random, 1, options.capacity - options.start);
        }
        options.validators = Between(random, 1, 8);
        options.seed = static_cast<uint32_t>(random());
        card_ = cardmaker::MakeLogCard(options);
        recordOffsets_.clear();
        // Starts at the oldest event not yet overwritten. With capacity 4, start 0 and 6 records,
        // events 2 to 5 remain at indices 3, 4, 1 and 2, which gives offsets 3072, 4096, 1024 and
        // 2048. Block 0 holds the card header, hence the + 1.
        for (int e = std::max(0, options.records - options.capacity); e < options.records; ++e)
            recordOffsets_.push_back(static_cast<size_t>((options.start + e) % options.capacity + 1) * kBlock);
        layout_ = "; card of capacity " + std::to_string(options.capacity) + " written from index " +
                  std::to_string(options.start) + " with " + std::to_string(options.records) + " records";
        load(world, cw::kRecordFileName);
        return 24 + 9 * static_cast<int>(recordOffsets_.size());
    }

private:
    void checkSaved(Verdict& v) const override
    {
        if (result_.count != recordOffsets_.size())
            v.wrong.push_back("record count " + std::to_string(result_.count) + ", the card holds " +
                              std::to_string(recordOffsets_.size()));
        // The record file is the card's first block followed by the uploaded bytes, including the
        // zero block at their end. checkRecords has already compared those bytes with the card.
        Bytes file = Slice(card_, 0, kBlock);
        file.insert(file.end(), result_.raw.bytes.begin(), result_.raw.bytes.end());
        if (ReadAll(file_) != file)
            v.wrong.push_back("tmpRecords.rec differs from the header and the records uploaded");
    }

};

// A packet-log card (the KP7 logger's traffic, records 1 to n, not wrapped): uploaded raw through the
// same path as the log card, with nothing decoded.
class PacketLogUpload : public LogUpload {
public:
    const char* Name() const override { return "packet-upload"; }

    int Prepare(World& world, std::mt19937_64& random) override
    {
        cardmaker::PacketCardOptions options;
        options.protocol = static_cast<cardmaker::Protocol>(Between(random, 0, 2));
        options.records = Between(random, 1, 12);
        options.seed = static_cast<uint32_t>(random());
        card_ = cardmaker::MakePacketLogCard(options);
        // Records follow the header block directly and in order, as this card does not wrap.
        recordsInOrder(kBlock, options.records);
        layout_ = "; packet-log card with " + std::to_string(options.records) + " records";
        load(world, cw::kRecordFileName);
        return 24 + 9 * options.records;
    }

    Verdict Check(World& world, bool cardMoved) override
    {
        // The inherited check covers the records, their count and the saved file; only the kind of
        // card is added here, and only for a successful upload.
        Verdict v = LogUpload::Check(world, cardMoved);
        if (v.ok && !result_.card.header.isPacketLog)
            v.wrong.push_back("the packet-log card was not uploaded as one");
        return v;
    }
};

class StatsUpload : public UploadOf<cw::StatsUpload> {
public:
    StatsUpload() : UploadOf(cw::UploadStatsRecords) {}
    const char* Name() const override { return "stats-upload"; }

    int Prepare(World& world, std::mt19937_64& random) override
    {
        cardmaker::StatsCardOptions options;
        options.records = Between(random, 1, 10);
        options.seed = static_cast<uint32_t>(random());
        card_ = cardmaker::MakeStatsCard(options);
        // The statistics area begins with a block of its own, so the first record lies one block
        // after statsAreaOffset.
        recordsInOrder(cw::statsAreaOffset + kBlock, options.records);
        load(world, cw::kStatsRecordFileName);
        return 32 + 10 * options.records;
    }

private:
    void checkSaved(Verdict& v) const override
    {
        const Bytes file = ReadAll(file_);
        // Checks only that the file was replaced, not its content; a file that was removed or left
        // empty also counts as not written.
        if (file.empty() || file == kSentinel)
            v.wrong.push_back("tmpStatsRecords.rec was not written by a successful upload");
    }

};

// ---- firmware download (the block dialogue of a plain image) ----

class Download : public Action {
public:
    const char* Name() const override { return "download"; }
    int SecondsPerFault() const override { return 30; }

    // Makes a random image of 2 to 24 blocks of 128 bytes, then overwrites the first eight bytes
    // with a fixed header, so 24 blocks give 3072 bytes.
    int Prepare(World& world, std::mt19937_64& random) override
    {
        const int blocks = Between(random, 2, 24);
        image_ = RandomBytes(random, static_cast<size_t>(blocks) * 128);
        // The block count is stored low byte first; at most 24, it fits in the first byte and the
        // second stays 0.
        image_[0] = static_cast<uint8_t>(blocks);
        image_[1] = 0;
        std::memcpy(image_.data() + 2, "KRV", 3);
        image_[5] = 0;
        image_[6] = 'a';
        image_[7] = 1; // no version check
        file_ = world.root / "firmware.bin";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Run opens it.
        std::ofstream(file_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
        world.InsertCard(Bytes(kBlock, 0xFF));
        // The receiving device must exist before the download starts; Check reads what it received
        // and then removes it.
        device_ = std::make_unique<kp7sim::DownloadTarget>(world.sim);
        result_ = 0;
        released_ = false;
        return blocks + 8;
    }

    void Run(World&) override
    {
        const int32_t started = DownloadFile(file_.c_str(), World::kPort);
        // A code in this range means that the download did not start, so there is nothing to poll
        // for.
        if (started >= VLP_DOWNLOAD_FILE_NOT_OPENED && started <= VLP_DOWNLOAD_TYPE_TOO_HIGH) {
            result_ = started;
            return;
        }
        for (;;) {
            const int32_t data = GetDownloadData();
            // Lower values mean that the download is still going on. The end code itself is
            // success; a higher one ends the loop as a failure.
            if (data >= VLP_DOWNLOAD_DONE) {
                result_ = data;
                return;
            }
            // exchange takes the request and clears it in one step, so one Release leads to one
            // VLPKillWaitTime call.
            if (released_.exchange(false))
                VLPKillWaitTime();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Only sets a flag, because Run is busy in its loop; the library call is then made by the
    // thread that runs the download. The flag is atomic since two threads use it.
    void Release() override { released_ = true; }

    Verdict Check(World&, bool) override
    {
        Verdict v;
        v.ok = result_ == VLP_DOWNLOAD_DONE;
        // The received bytes are copied out before the device is destroyed on the next line.
        const kp7sim::DownloadSeen seen = device_->Seen();
        device_.reset();
        // A download that failed may have delivered part of the image, so the bytes are compared
        // only after success.
        if (v.ok && seen.blockImage != image_)
            v.wrong.push_back("the device received other bytes than the image (" +
                              std::to_string(seen.blockImage.size()) + " of " + std::to_string(image_.size()) + ")");
        return v;
    }

private:
    Bytes image_;
    std::filesystem::path file_;
    std::unique_ptr<kp7sim::DownloadTarget> device_;
    int32_t result_ = 0;
    std::atomic<bool> released_{false};
};

template <class T>
std::unique_ptr<Action> Make()
{
    return std::make_unique<T>();
}
// Identify needs a constructor argument, which Make cannot pass, so its two forms have functions
// of their own for the table.
std::unique_ptr<Action> MakePoll() { return std::make_unique<Identify>(true); }
std::unique_ptr<Action> MakeIdentify() { return std::make_unique<Identify>(false); }

} // namespace

// Members are initialised in the order of their declaration, so kp7 must be declared before root,
// and root before the paths made from it.
World::World(const std::filesystem::path& binDir)
    : root(kp7.dir.path()), data(root / "data"), codes(root / "codes"), cardFile(root / "card-a"),
      vlp((binDir / "libvlplink.so").string()), seal((binDir / "libcardseal.so").string())
{
}

// Must succeed before an action runs: the card builders read the update codes written here, and
// the uploads save into the data folder. Stops at the first file that cannot be written and gives
// its error in why.
bool World::Start(std::string& why)
{
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(codes);
    for (const std::string& name : cardmaker::UpdateCodeNames()) {
        std::string error;
        if (!cardmaker::WriteCardFile(codes / name, cardmaker::MakeUpdateCode(name), error)) {
            why = error;
            return false;
        }
    }
    return kp7.Start(&why);
}

void World::InsertCard(const std::vector<uint8_t>& bytes, bool present)
{
    // Both slots are emptied, as the previous card may be in either, and the card file is
    // rewritten only while no card is inserted.
    sim.RemoveCard(kp7sim::Slot::A);
    sim.RemoveCard(kp7sim::Slot::Other);
    std::string error;
    cardmaker::WriteCardFile(cardFile, bytes, error);
    // With present false the file is still written, but both slots stay empty.
    if (present)
        sim.InsertCard(slot, cardFile.string());
}

std::vector<uint8_t> World::CardMemory(size_t count, size_t at) const
{
    const uint32_t base = OtherSlot() ? kp7sim::kOtherSlotBase : kp7sim::kSlotABase;
    std::vector<uint8_t> bytes = sim.ReadMemory(base + static_cast<uint32_t>(at), count);
    // Fills up a short read with 0xFF, the value of erased memory: if 600 of 1024 bytes come back,
    // the last 424 are 0xFF. Callers can therefore rely on getting exactly count bytes.
    bytes.resize(count, 0xFF);
    return bytes;
}

bool World::PortHeld()
{
    // Sends a real command and reads the result code from the first two address bytes, low byte
    // first. Any result other than the one for no port, even a failed exchange, counts as held.
    const VlpRecord reply = vlp.Command(cw::makeCommand(vlp::protocol::kSyncCommand));
    return (reply.address[0] | reply.address[1] << 8) != VLP_RESULT_NO_PORT;
}

const std::vector<ActionKind>& ActionKinds()
{
    // Built once and kept until the program ends, so the returned reference stays valid. Each name
    // equals what the action's Name() returns; keep the two the same when adding a kind.
    static const std::vector<ActionKind> kinds = {
        {"poll", 6, MakePoll},
        {"identify", 3, MakeIdentify},
        {"format", 3, Make<Format>},
        {"update-card", 2, Make<OptionCard>},
        {"log-upload", 3, Make<LogUpload>},
        {"packet-upload", 1, Make<PacketLogUpload>},
        {"stats-upload", 2, Make<StatsUpload>},
        {"download", 2, Make<Download>},
    };
    return kinds;
}

} // namespace soak
