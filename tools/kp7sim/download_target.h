// The device side of the firmware download dialogues and of the raw bulk read, taught to the simulated
// programmer through its extension points. Each step can be made to fail, for the engine's error paths.
//
//  - program command 0x0B: replies with the block size; a 128-byte command that starts with "KRV" is a
//    KRV header and switches to raw bytes: the loader (acknowledged with the image's acknowledgement
//    byte), then, unless the image is the plain RAM kind "b", the start byte and the raw header (each
//    answered with 0x32) and the firmware blocks, each followed by its XOR checksum, which is echoed;
//  - the older block dialogue: speed command, POLL, version read, flash type, 128-byte blocks, 0x16
//    and RESET;
//  - the bulk read request 30 05 78: a status byte 0xF0 and then the card memory asked for, raw.
#pragma once

#include "kp7sim.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace kp7sim {

struct DownloadBehaviour {
    uint16_t blockSize = 4096;   // in the reply to the program command
    int deviceVersion = 110;     // three ASCII digits at reply bytes 52 to 54 of the version read
    uint8_t flashType = 1;
    // Replies (0xF0 is agreement; any other code refuses)
    uint8_t programReply = kReplyOk;
    uint8_t headerReply = kReplyOk;
    uint8_t closeReply = kReplyOk;  // command 0x16
    uint8_t resetReply = kReplyOk;  // RESET after 0x16
    uint8_t memReadReply = kReplyOk;
    int refuseBlock = 0;         // number (from 1) of the older image's block refused with blockRefusal
    uint8_t blockRefusal = vlp::protocol::kReplyRefused;
    // Silences and wrong answers of the byte-wise dialogue
    bool answerPoll = true;
    bool ackLoader = true;
    bool answerStart = true;
    bool answerHeader = true;
    int wrongEchoAtBlock = 0;  // number (from 1) of the firmware block whose checksum echo is wrong
    int bulkShortBy = 0;       // bytes left out of the bulk answer
    int rawAnswerDelayMs = 0;  // pause before each byte-wise answer (acknowledgement, 0x32, echo)
    bool stallAtLoader = false;  // the programmer stops reading once the header is answered (Simulator::SetStalled)
};

// What reached the device.
struct DownloadSeen {
    std::vector<std::vector<uint8_t>> commands;  // every command this extension answered
    std::vector<uint8_t> headerCommand;           // the 128-byte header sent as a command
    std::vector<uint8_t> loader;
    std::vector<uint8_t> rawHeader;               // the header sent to the started loader
    std::vector<uint8_t> firmware;                // block bytes, checksums left out
    int startBytes = 0;
    int blocksEchoed = 0;
    std::vector<uint8_t> blockImage;              // the older image's blocks, in order
};

class DownloadTarget {
public:
    explicit DownloadTarget(Simulator& sim, DownloadBehaviour behaviour = {});
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    void SetBehaviour(const DownloadBehaviour& behaviour);
    DownloadSeen Seen() const;

private:
    enum class RawStep { Loader, AwaitStart, Header, BlockData, Checksum };

    bool OnCommand(Simulator& sim, const uint8_t* data, size_t length);
    void OnRaw(Simulator& sim, uint8_t byte);
    void AnswerBulk(Simulator& sim, const uint8_t* data);
    void AnswerBlockImage(Simulator& sim, const uint8_t* data, size_t length);
    void EnterRaw(Simulator& sim, const uint8_t* header);
    void LoaderByte(Simulator& sim, uint8_t byte, bool counts);
    void HeaderByte(Simulator& sim, uint8_t byte);
    void NextBlock(Simulator& sim);
    void FirmwareByte(uint8_t byte);
    void ChecksumByte(Simulator& sim, uint8_t byte);
    void Answer(Simulator& sim, uint8_t byte);

    Simulator& sim_;
    mutable std::mutex mutex_;  // behaviour_ and seen_ are read by the test thread
    DownloadBehaviour behaviour_;
    DownloadSeen seen_;
    // The dialogue in progress (simulator thread only)
    bool programmed_ = false;   // a program command came; 128-byte commands are header or blocks
    int blocksStored_ = 0;
    RawStep step_ = RawStep::Loader;
    std::vector<uint8_t> header_;
    uint64_t left_ = 0;        // bytes left of the loader, raw header or current block
    uint32_t blocksLeft_ = 0;
    int blockNumber_ = 0;     // of the block being received, from 1
    uint8_t checksum_ = 0;
};

} // namespace kp7sim
