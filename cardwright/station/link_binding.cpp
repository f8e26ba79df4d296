#include "station/link_binding.h"

#include "cardseal/cardseal.h"

#include <cstring>

namespace cw {

VlpRecord makeCommand(std::span<const uint8_t> data)
{
    VlpRecord command{};
    command.length = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), command.data);
    return command;
}

Vlp::Vlp(std::string fileName) : library_(std::move(fileName), "The card programmer cannot be used.") {}

int32_t Vlp::OpenPort(int port)
{
    auto open = library_.function<decltype(::OpenPort)>("OpenPort");
    if (!open)
        return 0;
    // The mode is library-wide and another caller may have turned it on again, so it is set on each open.
    if (auto quiet = library_.function<decltype(::SetMessageMode)>("SetMessageMode"))
        quiet(0);
    return open(port);
}

int32_t Vlp::CloseComm()
{
    auto fn = library_.function<decltype(::CloseComm)>("CloseComm");
    return fn ? fn() : 1;
}

void Vlp::SetRetryParameters(uint8_t timeoutSeconds, uint8_t resends)
{
    const uint8_t setting[2] = {timeoutSeconds, resends};
    if (auto fn = library_.function<decltype(::SetRetryParameters)>("SetRetryParameters"))
        fn(setting);
}

VlpRecord Vlp::Command(const VlpRecord& command)
{
    VlpRecord reply;
    std::memset(&reply, replyFill, sizeof reply);
    if (auto fn = library_.function<decltype(::Command)>("Command")) {
        fn(&reply, &command);
        // A programmer that was only slow answers the command later, with the same sequence bit the
        // next command would carry: that late reply would be taken for the next command's. With the bit
        // turned over, the next command's own reply is the only one that matches.
        if (vlp::protocol::ResultWord(reply) == VLP_RESULT_NO_REPLY)
            if (auto flip = library_.function<decltype(::FlipSeq)>("FlipSeq"))
                flip();
    } else {
        vlp::protocol::SetResultWord(reply, VLP_RESULT_NO_PORT);
    }
    return reply;
}

CardSeal::CardSeal(std::string fileName) : library_(std::move(fileName), "Card numbers cannot be created.") {}

int32_t CardSeal::CreateCardNumber(uint8_t* block16)
{
    auto fn = library_.function<decltype(::CreateCardNumber)>("CreateCardNumber");
    return fn ? fn(block16) : 0;
}

int32_t CardSeal::EncryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length)
{
    auto fn = library_.function<decltype(::EncryptCardRamData)>("EncryptCardRamData");
    return fn ? fn(data, key16, length) : 0;
}

int32_t CardSeal::DecryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length)
{
    auto fn = library_.function<decltype(::DecryptCardRamData)>("DecryptCardRamData");
    return fn ? fn(data, key16, length) : 0;
}

} // namespace cw
