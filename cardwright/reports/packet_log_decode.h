// Packet-log text: the traffic a KP7 in logger mode recorded between a host and a validator, turned into
// the lines the packet log window shows (CR LF line ends, bytes as "7F " hex groups, time stamps in mS).
//
// The recorded bytes are read one of four ways, as the user chose on the upload page:
//   Vlp     VLP frames, each followed by a four-byte time stamp; "Host " or "Slave" by the reply code, or,
//           once a frame whose first data byte is 0x7E has been seen, by the frame's sequence bit;
//   CcTalk  an escaped stream (0x1E 0x7F host, 0x1E 0x7E slave, 0x1E 0x7D time stamp, 0x1E 0x1E one 0x1E);
//           a host-addressed slave message loses a first byte other than 0x01;
//   Mdb     the same stream; an exchange's time stamp stands at the end of the host line;
//   Raw     every byte in order.
// Decoding never reads past the data it is given. In VLP mode a frame that leaves no byte for its time
// stamp ends the text before it; a time stamp cut off by the end reads its missing bytes as 0 (the card
// image is zero past its valid bytes). In the escaped modes a time stamp or escape cut off ends the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cw {

enum class PacketLogMode { Vlp = 1, CcTalk = 2, Mdb = 3, Raw = 4 };

// The mode of a display type (DisplayType of the main window): 1 VLP, 2 ccTalk, 3 MDB, anything else raw.
PacketLogMode packetLogMode(int displayType);

// "vlp", "cct", "mdb", "raw" (the names cardwright-cli takes); nothing for another text.
std::optional<PacketLogMode> packetLogModeNamed(std::string_view name);

// Decodes the data a piece at a time, so that a caller can show progress or hand the text on as it grows.
class PacketLogDecoder {
public:
    // data must outlive the decoder.
    PacketLogDecoder(std::span<const std::uint8_t> data, PacketLogMode mode);

    // Decodes on until at least `budget` more bytes of data are used up or the text is complete, and
    // appends the text to out. True while there is more to decode.
    bool decodeSome(std::string& out, std::size_t budget);

    bool finished() const { return finished_; }
    std::size_t position() const { return pos_; } // data bytes used so far
    std::size_t size() const { return data_.size(); }

private:
    enum class Direction { None, Host, Slave, Time };
    enum class Message { Other, SlaveStart };
    enum class Pending { None, HostStart, SlaveStart };

    void decodeVlp(std::string& out, std::size_t stop);
    void decodeEscaped(std::string& out, std::size_t stop);
    void decodeRaw(std::string& out, std::size_t stop);
    void ccTalkByte(std::string& out, std::uint8_t b);
    void mdbByte(std::string& out, std::uint8_t b);
    bool takeValueByte(std::uint8_t& b);
    bool readTimeStamp(std::uint32_t& value, int alreadyRead, std::uint8_t first);
    void end() { finished_ = true; }

    std::span<const std::uint8_t> data_;
    PacketLogMode mode_;
    std::size_t pos_ = 0;
    bool finished_ = false;

    // VLP
    bool sequenceRule_ = false;
    std::uint8_t previousSequence_ = 0;

    // ccTalk and MDB
    bool markerPhase_ = false;
    Direction direction_ = Direction::None;
    Message message_ = Message::Other;
    bool hostSeen_ = false;
    Pending pending_ = Pending::None;
    std::string timeText_;
};

// The whole text at once.
std::string decodePacketLog(std::span<const std::uint8_t> data, PacketLogMode mode);

} // namespace cw
