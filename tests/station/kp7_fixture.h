// A simulated KP7 on a pty, mapped as COM7 through a VLPLINK_PORTS file, with the link library bound
// the way the program binds it, and card files built by the tests.
#pragma once

#include "support/scripted_prompts.h"
#include "kp7sim.h"
#include "station/card_blocks.h"
#include "station/link_binding.h"
#include "station/port_discovery.h"
#include "station/programmer.h"
#include "upload/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace cw::test {

class Kp7 : public ::testing::Test {
protected:
    static constexpr int port = 7;

    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(sim.Start(&why)) << why;
        ASSERT_TRUE(sim.WritePortMap((dir / "ports").string(), port));
        ::setenv("VLPLINK_PORTS", (dir / "ports").c_str(), 1);
        simulatorDescriptors = openDescriptors();
        vlp.library().setReporter([](const std::string& m) { ADD_FAILURE() << m; });
    }
    void TearDown() override
    {
        vlp.CloseComm();
        sim.Stop();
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
        WriteFile(dir / name, bytes);
        std::string why;
        ASSERT_TRUE(sim.InsertCard(slot, (dir / name).string(), &why)) << why;
    }
    void insertA(const CardBlock& header) { insert(kp7sim::Slot::A, {{0, header}}, "slot-a"); }
    void insertOther(const CardBlock& header) { insert(kp7sim::Slot::Other, {{0, header}}, "slot-b"); }

    Programmer programmer() { return Programmer(vlp, prompts, port); }

    // Descriptors of this process that name the pty; the simulator keeps one of its own.
    int openDescriptors()
    {
        int count = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            count += std::filesystem::read_symlink(fd.path(), ec) == sim.SlavePath();
        }
        return count;
    }
    // The port is closed again: only the simulator's own descriptor names the pty.
    bool portReleased() { return openDescriptors() == simulatorDescriptors; }

    TempFolder dir;
    kp7sim::Simulator sim;
    int simulatorDescriptors = 0;
    Vlp vlp;
    ScriptedPrompts prompts;
};

} // namespace cw::test
