// The validators that fill a card: their identities, note values and sensor sets.
#pragma once

#include "card_bytes.h"

#include <array>

namespace cardmaker {

struct Validator {
    uint32_t serialNumber = 0;
    std::string firmware;      // 16 characters
    std::string dataset;       // 8 characters; the first three name the currency
    std::string interfaceName; // 5 characters
    uint8_t dipSwitch = 0;
    uint32_t valueMultiplier = 1;
    std::array<uint8_t, 16> channelValues{}; // channel 1 first; 0 = channel not used
    int channelCount = 0;
    std::array<uint8_t, 26> statusBlock{};
    int primarySensors = 0;
    int secondarySensors = 0;
    std::vector<uint8_t> gain1, gain2, readings, targets; // primary sensors first, then secondary
};

// count validators with distinct serial numbers; datasets, interfaces and sensor sets vary among them.
std::vector<Validator> MakeFleet(int count, Random& random);

// The 36 sensor names a validator leaves in a card header.
std::vector<std::string> SensorNames();

// Writes serial number (big-endian), firmware, dataset and interface at bytes 4..36.
void PutIdentity(Bytes& block, const Validator& v);

// Gain pairs, path readings (drifting a little around their targets) and path targets from `at`, in
// the order both record kinds share; returns the offset after the targets.
std::size_t PutSensorArea(Bytes& block, std::size_t at, const Validator& v, Random& random);

} // namespace cardmaker
