// The simulated KP7 of tests/support with the link library bound the way the program binds it, and
// card files built by the tests.
#pragma once

#include "support/card_header.h"
#include "support/kp7_sim.h"
#include "support/scripted_prompts.h"
#include "station/link_binding.h"
#include "station/port_discovery.h"
#include "station/programmer.h"

#include <gtest/gtest.h>

#include <map>

namespace cw::test {

class Kp7 : public ::testing::Test, protected Kp7Sim {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(Start(&why)) << why;
        linkSync = [this] { return LinkResult(vlp.Command(makeCommand({0x11}))); };
        vlp.library().setReporter([](const std::string& m) { ADD_FAILURE() << m; });
    }
    void TearDown() override
    {
        vlp.CloseComm();
        Stop();
    }

    // A card file holding the given blocks at their card offsets; the rest of the card reads erased.
    void insert(kp7sim::Slot slot, const std::map<uint32_t, CardBlock>& blocks, const std::string& name = "card")
    {
        std::vector<uint8_t> bytes;
        for (const auto& [offset, block] : blocks) {
            if (bytes.size() < offset + block.size())
                bytes.resize(offset + block.size(), 0xFF);
            std::copy(block.begin(), block.end(), bytes.begin() + offset);
        }
        std::string why;
        ASSERT_TRUE(Insert(slot, bytes, name, &why)) << why;
    }
    void insertA(const CardBlock& header) { insert(kp7sim::Slot::A, {{0, header}}, "slot-a"); }
    void insertOther(const CardBlock& header) { insert(kp7sim::Slot::Other, {{0, header}}, "slot-b"); }

    Programmer programmer() { return Programmer(vlp, prompts, kPort); }

    Vlp vlp;
    ScriptedPrompts prompts;
};

} // namespace cw::test
