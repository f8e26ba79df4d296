/*
 * Plays the device in firmware downloads and bulk reads on behalf of a Simulator. Framed commands
 * arrive in OnCommand, which answers them from behaviour_ and records those it serves in seen_. An
 * accepted KRV header makes EnterRaw install OnRaw, and from then on step_ decides what each byte
 * means: loader, start byte, raw header, then block data and checksum in turn until the last block
 * hands the line back to frames. OnCommand and OnRaw lock mutex_ once for everything they call.
 */
#include "download_target.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace kp7sim {

namespace {

using namespace vlp::protocol;

constexpr size_t kHeaderSize = 128;

// Header lengths are stored high byte first: 00 00 10 00 gives 4096. The casts come before the
// shifts because a promoted uint8_t is a signed int, which a shift by 24 can overflow.
uint32_t BigEndian(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint32_t LittleEndian(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
}

} // namespace

DownloadTarget::DownloadTarget(Simulator& sim, DownloadBehaviour behaviour) : sim_(sim), behaviour_(behaviour)
{
    sim_.SetCommandHandler(
        [this](Simulator& s, const uint8_t* data, size_t length) { return OnCommand(s, data, length); });
}

DownloadTarget::~DownloadTarget()
{
    // Both handlers capture this, so they are taken out before the members go; the simulator must
    // outlive this object.
    sim_.SetRawHandler({});
    sim_.SetCommandHandler({});
}

void DownloadTarget::SetBehaviour(const DownloadBehaviour& behaviour)
{
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
}

DownloadSeen DownloadTarget::Seen() const
{
    std::lock_guard lock(mutex_);
    return seen_;
}

bool DownloadTarget::OnCommand(Simulator& sim, const uint8_t* data, size_t length)
{
    std::lock_guard lock(mutex_);
    const DownloadBehaviour& b = behaviour_;
    seen_.commands.emplace_back(data, data + length);
    if (IsCommand(kBulkReadPrefix, data, length, BulkRead(0, 0).size())) {
        AnswerBulk(sim, data);
    } else if (IsCommand(kFastSpeedCommand, data, length)) {
        sim.SendReply({kReplyOk});
    } else if (IsCommand(kPollCommand, data, length)) {
        // Even without an answer the command counts as handled, since returning false would make
        // the simulator send its unknown-command reply.
        if (b.answerPoll)
            sim.SendReply({kReplyOk});
    } else if (IsCommand(kFirmwareVersionRead, data, length)) {
        std::vector<uint8_t> reply(kFirmwareVersionAt + 3, 0);
        reply[0] = b.memReadReply;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", b.deviceVersion % 1000);
        std::memcpy(reply.data() + kFirmwareVersionAt, digits, 3);
        sim.SendReply(reply);
    } else if (IsCommand(kFlashTypeQuery, data, length)) {
        sim.SendReply({kReplyOk, b.flashType});
    } else if (length == 2 && data[0] == kProgram) {
        programmed_ = b.programReply == kReplyOk;
        blocksStored_ = 0;
        // The block size goes low byte first: 4096 (0x1000) is sent as 00 10.
        sim.SendReply({b.programReply, static_cast<uint8_t>(b.blockSize & 0xFF), static_cast<uint8_t>(b.blockSize >> 8)});
    } else if (length == kHeaderSize && programmed_) {
        AnswerBlockImage(sim, data, length);
    } else if (IsCommand(kCloseProgramCommand, data, length)) {
        sim.SendReply({b.closeReply});
    } else if (IsCommand(kResetCommand, data, length)) {
        programmed_ = false;
        sim.SendReply({b.resetReply});
    } else {
        seen_.commands.pop_back();
        return false;
    }
    return true;
}

// The first 128-byte command after the program command is a KRV header when it starts with "KRV";
// otherwise it and the ones after it are blocks of the older image (which has "KRV" at offset 2).
void DownloadTarget::AnswerBlockImage(Simulator& sim, const uint8_t* data, size_t length)
{
    if (blocksStored_ == 0 && std::memcmp(data, "KRV", 3) == 0) {
        seen_.headerCommand.assign(data, data + length);
        sim.SendReply({behaviour_.headerReply});
        // A refused header leaves programmed_ set, so the host can send a header again without a
        // new program command.
        if (behaviour_.headerReply == kReplyOk)
            EnterRaw(sim, data);
        return;
    }
    // Counting starts at 1, so a refuseBlock of 0 refuses nothing. The refused block is counted
    // and kept in blockImage as well.
    ++blocksStored_;
    seen_.blockImage.insert(seen_.blockImage.end(), data, data + length);
    sim.SendReply({blocksStored_ == behaviour_.refuseBlock ? behaviour_.blockRefusal : kReplyOk});
}

void DownloadTarget::AnswerBulk(Simulator& sim, const uint8_t* data)
{
    const uint32_t address = LittleEndian(data + 3);
    const uint32_t length = LittleEndian(data + 7);
    const std::vector<uint8_t> memory = sim.ReadMemory(address, length);
    if (memory.size() != length)
        return;  // outside the card windows or no card: the device stays silent
    std::vector<uint8_t> answer{kReplyOk};
    answer.insert(answer.end(), memory.begin(), memory.end());
    // Cut from the end, at most down to nothing: 4 bytes asked for and bulkShortBy 2 leave 3 of
    // the 5 bytes, status byte included.
    answer.resize(answer.size() - std::min<size_t>(answer.size(), static_cast<size_t>(behaviour_.bulkShortBy)));
    sim.WriteRaw(answer.data(), answer.size());
}

void DownloadTarget::EnterRaw(Simulator& sim, const uint8_t* header)
{
    header_.assign(header, header + kHeaderSize);
    programmed_ = false;
    step_ = RawStep::Loader;
    left_ = BigEndian(header + 7);
    sim.SetRawHandler([this](Simulator& s, uint8_t byte) { OnRaw(s, byte); });
    if (behaviour_.stallAtLoader)
        sim.SetStalled(true);
    // With an empty loader no byte would arrive to finish this step, so it is finished here;
    // counts is false because nothing was received and left_ must not drop below 0.
    if (left_ == 0)
        LoaderByte(sim, 0, false);
}

void DownloadTarget::Answer(Simulator& sim, uint8_t byte)
{
    if (behaviour_.rawAnswerDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour_.rawAnswerDelayMs));
    sim.WriteRaw(&byte, 1);
}

void DownloadTarget::OnRaw(Simulator& sim, uint8_t byte)
{
    std::lock_guard lock(mutex_);
    switch (step_) {
    case RawStep::Loader:
        return LoaderByte(sim, byte, true);
    case RawStep::AwaitStart:
        // The start byte must equal the image kind; other bytes are dropped.
        if (byte == header_[6]) {
            ++seen_.startBytes;
            if (behaviour_.answerStart)
                Answer(sim, kLoaderReady);
            step_ = RawStep::Header;
            left_ = kHeaderSize;
        }
        return;
    case RawStep::Header:
        return HeaderByte(sim, byte);
    case RawStep::BlockData:
        return FirmwareByte(byte);
    case RawStep::Checksum:
        return ChecksumByte(sim, byte);
    }
}

void DownloadTarget::LoaderByte(Simulator& sim, uint8_t byte, bool counts)
{
    if (counts) {
        seen_.loader.push_back(byte);
        --left_;
    }
    if (left_ > 0)
        return;
    if (behaviour_.ackLoader)
        Answer(sim, header_[16]);
    if (header_[6] == 'b')
        sim.SetRawHandler({});  // the plain RAM loader is all there is
    else
        step_ = RawStep::AwaitStart;
}

void DownloadTarget::HeaderByte(Simulator& sim, uint8_t byte)
{
    seen_.rawHeader.push_back(byte);
    if (--left_ > 0)
        return;
    if (behaviour_.answerHeader)
        Answer(sim, kLoaderReady);
    // The length comes from the header sent as a command, not from the raw one. It is rounded up
    // to whole blocks: 10000 bytes at 4096 make 3 blocks, so the host must fill the last one to
    // full size. A length of 0 makes NextBlock end the raw dialogue at once.
    const uint32_t firmware = BigEndian(header_.data() + 17);
    blocksLeft_ = (firmware + behaviour_.blockSize - 1) / behaviour_.blockSize;
    blockNumber_ = 0;
    NextBlock(sim);
}

void DownloadTarget::NextBlock(Simulator& sim)
{
    if (blocksLeft_ == 0) {
        sim.SetRawHandler({});
        return;
    }
    --blocksLeft_;
    ++blockNumber_;
    step_ = RawStep::BlockData;
    left_ = behaviour_.blockSize;
    checksum_ = 0;
}

void DownloadTarget::FirmwareByte(uint8_t byte)
{
    seen_.firmware.push_back(byte);
    checksum_ ^= byte;
    if (--left_ == 0)
        step_ = RawStep::Checksum;
}

// The device echoes the checksum it computed itself; the host compares it with its own.
void DownloadTarget::ChecksumByte(Simulator& sim, uint8_t byte)
{
    // Taken before NextBlock, which clears checksum_ and advances blockNumber_. The complement
    // differs from the true checksum in every bit, 0x5A becoming 0xA5.
    const uint8_t echo = blockNumber_ == behaviour_.wrongEchoAtBlock ? static_cast<uint8_t>(~checksum_) : checksum_;
    if (echo == byte)
        ++seen_.blocksEchoed;  // counted before the echo, which may end the host's dialogue
    NextBlock(sim);
    Answer(sim, echo);
}

} // namespace kp7sim
