// A simulated KP7 card programmer on a pseudo-terminal. It serves the device side of VLP (frames
// with CRC check and de-stuffing, replies that carry the command's sequence bit), the programmer
// commands (SYNC, identity, MEM DATA, memory read, program command, header and block data), two card
// slots backed by files, and faults that can be switched on while it runs.
#pragma once

#include "card_slot.h"
#include "faults.h"
#include "pty_link.h"
#include "vlplink/codec/frame_receiver.h"
#include "vlplink/protocol.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kp7sim {

enum class Slot { A, Other };

// Card memory windows of the programmer: a card in slot A from 0x01300000, one in the other slot
// from 0x00B00000, each window 8 MiB long.
constexpr uint32_t kSlotABase = vlp::protocol::kSlotAWindow;
constexpr uint32_t kOtherSlotBase = vlp::protocol::kOtherSlotWindow;
constexpr uint32_t kWindowSize = vlp::protocol::kCardWindowSize;

// Reply codes of the simulated programmer.
constexpr uint8_t kReplyOk = vlp::protocol::kReplyOk;
constexpr uint8_t kReplyUnknown = vlp::protocol::kReplyUnknownCommand;
constexpr uint8_t kReplyBadParam = vlp::protocol::kReplyBadParameter;  // also a bad slot or program type
constexpr uint8_t kReplyNoCard = vlp::protocol::kReplyNoCard;

struct Words;  // the words of a text command

// The text commands that Simulator::Control understands, one a line.
const char* ControlHelp();

class Simulator {
public:
    Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    ~Simulator();

    // Opens a pty and starts serving it on a thread of its own.
    bool Start(std::string* error = nullptr);
    void Stop();
    std::string SlavePath() const;

    // Writes the port map file (replacing it): one line "COM<port> <slave path> <driver>".
    // After Replug the file is written again for the new pty.
    bool WritePortMap(const std::string& file, int port, const std::string& driver = "cdc_acm");

    bool InsertCard(Slot slot, const std::string& path, std::string* error = nullptr);
    void RemoveCard(Slot slot);
    bool HasCard(Slot slot) const;

    // Firmware version times 100 (103 for 1.03) as the identity reply shows it; 0..999.
    void SetFirmwareVersion(int version);

    void InjectFault(Fault fault, int count = 1, CommandKind only = CommandKind::Any, uint8_t code = 0);
    void SetReplyDelay(int milliseconds);
    void ClearFaults();  // faults off, no delay, not stalled
    // A stalled programmer (firmware hung while it stays on USB) reads nothing from the pty: what the
    // host writes piles up until the host's queue is full. Un-stalled, it reads the backlog.
    void SetStalled(bool stalled);
    bool Stalled() const { return stalled_.load(); }
    // Closes the pty as an unplugged device would; Replug opens a new one (a new slave path) and the
    // programmer starts afresh: reading frames (no raw handler), not stalled, no write dialogue open.
    // Cards, faults armed and the reply delay stay: they are the test's, not the programmer's state.
    void HangUp();
    bool Replug(std::string* error = nullptr);

    // Good frames received, all of them or those of one kind; and the data of the last one.
    int CommandsReceived(CommandKind kind = CommandKind::Any) const;
    std::vector<uint8_t> LastCommand() const;

    // Runs one text command (the same as on the executable's standard input) and returns the answer.
    std::string Control(const std::string& line);

    // Extension points (the handlers run on the simulator's thread and may call the methods below).
    // A command the built-in set does not serve goes to this handler; it returns false when it does not
    // know the command either, and the simulator then replies 0xF2.
    using CommandHandler = std::function<bool(Simulator&, const uint8_t* data, size_t length)>;
    void SetCommandHandler(CommandHandler handler);
    // While a raw handler is installed, received bytes go to it instead of the frame receiver.
    using RawHandler = std::function<void(Simulator&, uint8_t byte)>;
    void SetRawHandler(RawHandler handler);  // an empty handler returns to frames
    // Replies to the command being handled (its sequence bit, the armed faults apply).
    // Under a reply delay the reply is queued and goes out when it is due; nothing sleeps, so a stop
    // or a control command is served at once whatever backlog of delayed replies there is.
    void SendReply(const std::vector<uint8_t>& data);
    // Raw bytes keep their place behind delayed replies still queued.
    bool WriteRaw(const uint8_t* bytes, size_t count);
    // Card memory by programmer address; empty when the address lies outside both windows or no card
    // is in the slot.
    std::vector<uint8_t> ReadMemory(uint32_t address, size_t count) const;

private:
    // The last command frame (address byte and data) and the reply it was given, for a re-send.
    struct LastExchange {
        std::vector<uint8_t> frame;
        CommandKind kind = CommandKind::Any;
        std::vector<uint8_t> reply;
        bool answered = false;
    };

    struct WriteDialogue {
        bool awaitingHeader = false;
        int blocksLeft = 0;
        int nextBlock = 0;
        Slot target = Slot::A;
    };

    void Serve();
    void HandleByte(uint8_t byte);
    void HandleFrame();
    CommandKind Classify(const uint8_t* data, size_t length) const;
    void Answer(CommandKind kind, const uint8_t* data, size_t length);
    void ReplyHeader(const uint8_t* data, size_t length);
    void ReplyBlock(const uint8_t* data, size_t length);
    void ReplyMemoryRead(const uint8_t* data);
    void ReplyIdentity();
    // The stuffed reply frame, with the faults armed for this kind of command applied.
    std::vector<uint8_t> ReplyFrame(const std::vector<uint8_t>& data, CommandKind kind);
    void ReplyMemData();
    void StopThread();
    // Puts bytes behind those still waiting for the pty and writes what the pty takes now; false when
    // no pty is open. Never waits for the host to read: what does not fit goes out from Serve.
    bool WriteNow(const uint8_t* bytes, size_t count);
    void FlushOutgoing();
    void Wake();
    // Writes the queued replies that are due; the milliseconds until the next one, or -1 when none waits.
    int WriteDueReplies();
    std::string ControlCard(const std::string& verb, const Words& args);
    std::string ControlFault(Fault fault, const Words& args);
    std::string ControlNumber(const std::string& verb, const Words& args);
    std::string Status() const;
    CardSlot& SlotOf(Slot slot) { return slot == Slot::A ? slotA_ : otherSlot_; }
    const CardSlot& SlotOf(Slot slot) const { return slot == Slot::A ? slotA_ : otherSlot_; }

    mutable std::recursive_mutex mutex_;  // everything below; the serving thread holds it per frame
    PtyLink pty_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    int wakeFd_ = -1;
    vlp::FrameReceiver receiver_;
    CardSlot slotA_;
    CardSlot otherSlot_;
    int firmwareVersion_ = 103;
    FaultPlan faults_;
    std::atomic<int> replyDelayMs_{0};
    struct DelayedBytes {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    std::deque<DelayedBytes> delayed_;  // in the order they go out
    std::vector<uint8_t> outgoing_;      // due bytes the pty has not taken yet (the host is not reading)
    std::atomic<bool> stalled_{false};
    WriteDialogue dialogue_;
    LastExchange repeat_;
    CommandHandler commandHandler_;
    RawHandler rawHandler_;
    uint8_t replyAddress_ = 0;   // address byte of the command being answered
    CommandKind replyKind_ = CommandKind::Any;
    int received_[9] = {};
    std::vector<uint8_t> lastCommand_;
    std::string portMapFile_;
    int portMapNumber_ = 0;
    std::string portMapDriver_;
};

} // namespace kp7sim
