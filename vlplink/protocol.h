// The words of the VLP link to the KP7 and the devices behind it: command codes, the commands that
// take arguments (built here, byte for byte), reply codes, the handshake bytes of the byte-wise download
// and the 16-bit result word of a reply record.
//
// Header-only: constants and inline builders, no part of the library's code. The library, the simulated
// programmer and the program's station code all include it, so each command is spelled once; the
// program still binds the library itself only through vlplink.h.
#pragma once

#include "vlplink/vlplink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vlp::protocol {

// ---- Command codes (the first data byte of a command) ----
inline constexpr uint8_t kReset = 0x01;
inline constexpr uint8_t kPoll = 0x07;
inline constexpr uint8_t kProgram = 0x0B;       // followed by one parameter byte (Program below)
inline constexpr uint8_t kSync = 0x11;          // every conversation starts with it; resets the sequence bit
inline constexpr uint8_t kCloseProgram = 0x16;  // ends the block download of older images
inline constexpr uint8_t kExpansion = 0x30;     // followed by a group and a sub-command
inline constexpr uint8_t kProgrammerGroup = 0x05;

// Parameters of the program command.
inline constexpr uint8_t kProgramLoader = 0x03;  // a KRV or RAM image: header, then loader and firmware raw
inline constexpr uint8_t kProgramCard = 0x11;    // a card image: header and 128-byte blocks as commands

// ---- Commands without arguments ----
inline constexpr std::array<uint8_t, 1> kSyncCommand{kSync};
inline constexpr std::array<uint8_t, 1> kPollCommand{kPoll};
inline constexpr std::array<uint8_t, 1> kResetCommand{kReset};
inline constexpr std::array<uint8_t, 1> kCloseProgramCommand{kCloseProgram};
// The programmer's identity text ("KP7 v 103") after the reply code.
inline constexpr std::array<uint8_t, 3> kIdentityQuery{kExpansion, kProgrammerGroup, 0x44};
// MEM DATA: reply byte 1 holds the card flags, bit 0 the other slot, bit 1 slot A.
inline constexpr std::array<uint8_t, 4> kMemDataQuery{kExpansion, kProgrammerGroup, 0x08, 0x00};
// The device's flash type in reply byte 1; a device without the query refuses it as unknown.
inline constexpr std::array<uint8_t, 3> kFlashTypeQuery{kExpansion, kProgrammerGroup, 0x3E};
// Raises the device's side of the link to the fast download speed.
inline constexpr std::array<uint8_t, 4> kFastSpeedCommand{kExpansion, kProgrammerGroup, 0x20, 0x06};

// ---- Memory read: the prefix, then the address, most significant byte first ----
inline constexpr std::array<uint8_t, 4> kMemoryReadPrefix{kExpansion, kProgrammerGroup, 0x15, 0x01};
// Card memory moves in blocks of 128 bytes: a memory read answers one after its reply code, and the card
// write dialogue sends the header and each block as a command of this length.
inline constexpr size_t kCardBlockLength = 128;

// A read of card memory at a 32-bit programmer address.
constexpr std::array<uint8_t, 8> MemoryRead(uint32_t address)
{
    return {kMemoryReadPrefix[0], kMemoryReadPrefix[1], kMemoryReadPrefix[2], kMemoryReadPrefix[3],
            static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
            static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
}

// The device's firmware version: a memory read with the 24-bit address 0x0FFE64; three ASCII digits
// at reply offset kFirmwareVersionAt.
inline constexpr std::array<uint8_t, 7> kFirmwareVersionRead{
    kMemoryReadPrefix[0], kMemoryReadPrefix[1], kMemoryReadPrefix[2], kMemoryReadPrefix[3], 0x0F, 0xFE, 0x64};
inline constexpr size_t kFirmwareVersionAt = 52;

// ---- Bulk read: the prefix, then address and length, least significant byte first. The answer is
// raw: a status byte and then the bytes asked for, no frame. ----
inline constexpr std::array<uint8_t, 3> kBulkReadPrefix{kExpansion, kProgrammerGroup, 0x78};

constexpr std::array<uint8_t, 11> BulkRead(uint32_t address, uint32_t length)
{
    std::array<uint8_t, 11> command{kBulkReadPrefix[0], kBulkReadPrefix[1], kBulkReadPrefix[2]};
    for (int i = 0; i < 4; ++i) {
        command[3 + i] = static_cast<uint8_t>(address >> (8 * i));
        command[7 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return command;
}

constexpr std::array<uint8_t, 2> Program(uint8_t parameter) { return {kProgram, parameter}; }

// True when data (length bytes) is the command, or starts with it and is length bytes long.
template <size_t N>
bool IsCommand(const std::array<uint8_t, N>& command, const uint8_t* data, size_t length, size_t expectedLength = N)
{
    return length == expectedLength && std::memcmp(data, command.data(), N) == 0;
}

// ---- Reply codes (the first data byte of a reply) ----
inline constexpr uint8_t kReplyOk = 0xF0;
inline constexpr uint8_t kReplyUnknownCommand = 0xF2;
inline constexpr uint8_t kReplyBadParameter = 0xF4;  // address outside the card windows, bad slot or type
inline constexpr uint8_t kReplyNoCard = 0xF5;        // no card in the slot addressed
inline constexpr uint8_t kReplyBusy = 0xF6;
inline constexpr uint8_t kReplyRefused = 0xF9;       // a download header or block refused

// The link accepts 0xF0 and 0xF2..0xFB as replies; any other first byte refuses the command.
constexpr bool IsAcceptedReply(uint8_t code) { return code == kReplyOk || (code >= 0xF2 && code <= 0xFB); }

// ---- Byte-wise download: the loader answers the start byte and the raw header with this ----
inline constexpr uint8_t kLoaderReady = 0x32;

// ---- The programmer's card memory windows, 8 MiB each ----
inline constexpr uint32_t kSlotAWindow = 0x01300000;
inline constexpr uint32_t kOtherSlotWindow = 0x00B00000;
inline constexpr uint32_t kCardWindowSize = 0x00800000;

// The byte a reply record is filled with before a command, so a reply that never came reads as 0xCC.
inline constexpr uint8_t kRecordFill = 0xCC;

// ---- The result word of a reply record (VLP_RESULT_*), little-endian in address[0..1] ----
inline uint16_t ResultWord(const VlpRecord& record)
{
    return static_cast<uint16_t>(record.address[0] | record.address[1] << 8);
}

inline void SetResultWord(VlpRecord& record, uint16_t result)
{
    record.address[0] = static_cast<uint8_t>(result & 0xFF);
    record.address[1] = static_cast<uint8_t>(result >> 8);
}

} // namespace vlp::protocol
