/*
 * Invents the validators whose records fill a card and writes their identity and sensor bytes into
 * record blocks. MakeFleet fixes each validator's traits once, partly by cycling through small
 * tables and partly from the caller's Random; PutIdentity and PutSensorArea then copy them into a
 * block. The order of the random draws decides the output, so adding, removing or moving one
 * changes the cards a seed gives.
 */
#include "fleet.h"

namespace cardmaker {
namespace {

struct Currency {
    const char* dataset;
    uint32_t multiplier;
    std::vector<uint8_t> values;
};

const Currency kCurrencies[] = {
    {"EUR01002", 1, {5, 10, 20, 50, 100, 200}},
    {"GBP01003", 1, {5, 10, 20, 50}},
    {"USD01001", 1, {1, 2, 5, 10, 20, 50, 100}},
    {"CHF02001", 10, {1, 2, 5, 10, 20, 100}},
};

const char* const kInterfaces[] = {"VLP  ", "CCT  ", "MDB  ", "SSP  "};
const char* const kFirmware[] = {"TK480 V3.12 STD ", "TK480ST V4.02   ", "TK480 V3.10 PAY "};

} // namespace

std::vector<Validator> MakeFleet(int count, Random& random)
{
    std::vector<Validator> fleet;
    for (int i = 0; i < count; ++i) {
        Validator v;
        // The step of 1117 exceeds the random part's maximum of 999, so serials cannot repeat: the
        // first lies in 128000..128999, the second in 129117..130116.
        v.serialNumber = 128000 + static_cast<uint32_t>(i) * 1117 + static_cast<uint32_t>(random.below(1000));
        v.firmware = kFirmware[i % 3];
        const Currency& c = kCurrencies[i % 4];
        v.dataset = c.dataset;
        v.interfaceName = kInterfaces[i % 4];
        v.dipSwitch = random.byte();
        v.valueMultiplier = c.multiplier;
        v.channelCount = static_cast<int>(c.values.size());
        std::copy(c.values.begin(), c.values.end(), v.channelValues.begin());
        for (uint8_t& b : v.statusBlock)
            b = random.byte();
        // The counts run 4..6 and 2..3, so a validator has at most 9 sensors, first reached at i =
        // 5.
        v.primarySensors = 4 + i % 3;
        v.secondarySensors = 2 + i % 2;
        for (int s = 0; s < v.primarySensors + v.secondarySensors; ++s) {
            v.gain1.push_back(static_cast<uint8_t>(random.between(0, 200)));
            v.gain2.push_back(static_cast<uint8_t>(random.between(0, 120)));
            v.targets.push_back(static_cast<uint8_t>(random.between(150, 200)));
            // Targets of 150..200 less 0..8 keep readings in 142..200, so the drift of 3 either
            // way in PutSensorArea cannot wrap the byte.
            v.readings.push_back(static_cast<uint8_t>(v.targets.back() - random.between(0, 8)));
        }
        fleet.push_back(std::move(v));
    }
    return fleet;
}

std::vector<std::string> SensorNames()
{
    std::vector<std::string> names = {"Left IR Front", "Right IR Front", "Left IR Rear", "Right IR Rear",
                                      "Centre Red", "Centre Green", "Magnetic Left", "Magnetic Right",
                                      "UV Top", "UV Bottom"};
    for (int i = static_cast<int>(names.size()); i < 36; ++i)
        names.push_back("Sensor " + std::to_string(i + 1));
    return names;
}

void PutIdentity(Bytes& block, const Validator& v)
{
    PutBe(block, 4, v.serialNumber, 4);
    PutText(block, 8, v.firmware, 16);
    PutText(block, 24, v.dataset, 8);
    PutText(block, 32, v.interfaceName, 5);
}

// Takes four bytes a sensor: 9 sensors fill 36 bytes, so an area starting at 88 ends before 124.
std::size_t PutSensorArea(Bytes& block, std::size_t at, const Validator& v, Random& random)
{
    const std::size_t n = v.gain1.size();
    for (std::size_t s = 0; s < n; ++s) {
        block.at(at++) = v.gain1[s];
        block.at(at++) = v.gain2[s];
    }
    for (std::size_t s = 0; s < n; ++s)
        block.at(at++) = static_cast<uint8_t>(v.readings[s] + random.between(-3, 3));
    for (std::size_t s = 0; s < n; ++s)
        block.at(at++) = v.targets[s];
    return at;
}

} // namespace cardmaker
