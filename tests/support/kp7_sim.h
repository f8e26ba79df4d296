// A simulated KP7 on a pty, named COM7 by a port map file (VLPLINK_PORTS) in a temporary folder of its
// own, with its cards as files in that folder. Plain C++ (no test framework), so the benchmarks use it
// as well.
#pragma once

#include "kp7sim.h"
#include "support/temp_folder.h"
#include "vlplink/vlplink.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace cw::test {

// The result code a reply record carries in its address bytes.
inline uint16_t LinkResult(const VlpRecord& reply)
{
    return static_cast<uint16_t>(reply.address[0] | reply.address[1] << 8);
}

class Kp7Sim {
public:
    static constexpr int kPort = 7;

    Kp7Sim() = default;
    Kp7Sim(const Kp7Sim&) = delete;
    Kp7Sim& operator=(const Kp7Sim&) = delete;
    ~Kp7Sim() { sim.Stop(); }

    // Starts the simulator, writes the port map and points VLPLINK_PORTS at it; on failure says why.
    bool Start(std::string* why = nullptr)
    {
        if (!sim.Start(why))
            return false;
        if (!sim.WritePortMap(portMap().string(), kPort)) {
            if (why)
                *why = "cannot write the port map " + portMap().string();
            return false;
        }
        ::setenv("VLPLINK_PORTS", portMap().c_str(), 1);
        simulatorDescriptors_ = DescriptorsOnPty();
        return true;
    }
    void Stop() { sim.Stop(); }

    std::filesystem::path portMap() const { return dir / "ports"; }

    // Writes bytes as the card file `name` and puts it into the slot.
    bool Insert(kp7sim::Slot slot, const std::vector<uint8_t>& card, const std::string& name,
                std::string* why = nullptr)
    {
        WriteFile(dir / name, card);
        return sim.InsertCard(slot, (dir / name).string(), why);
    }

    // Descriptors of this process that name the pty (the simulator holds its own).
    int DescriptorsOnPty() const
    {
        int count = 0;
        const std::string slave = sim.SlavePath();
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            count += std::filesystem::read_symlink(fd.path(), ec) == slave;
        }
        return count;
    }

    // The port was released: no descriptor of this process names the pty but the simulator's own, and
    // the link (when linkSync is set) answers a SYNC with "no port". Descriptors are looked at first, so
    // nothing is sent to a port that is still open.
    bool PortReleased() const
    {
        if (DescriptorsOnPty() != simulatorDescriptors_)
            return false;
        return !linkSync || linkSync() == VLP_RESULT_NO_PORT;
    }

    // Sends a SYNC through the test's link and returns its result code; fixtures that drive a link set it.
    std::function<uint16_t()> linkSync;

    TempFolder dir;
    kp7sim::Simulator sim;

private:
    int simulatorDescriptors_ = 0;
};

} // namespace cw::test
