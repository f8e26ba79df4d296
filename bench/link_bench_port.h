// A simulated KP7 on a pty, mapped as COM7 and opened through the library, for the link benchmarks.
#pragma once

#include "kp7sim.h"
#include "vlplink/vlplink.h"

#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class BenchPort {
public:
    // Opens COM7 with the given reply timeout and re-send count; Ok() tells whether it worked.
    BenchPort(uint8_t timeoutSeconds, uint8_t retries)
        : map_(std::filesystem::temp_directory_path() / ("link_bench_ports_" + std::to_string(getpid())))
    {
        std::string why;
        if (!sim_.Start(&why) || !sim_.WritePortMap(map_.string(), 7)) {
            std::fprintf(stderr, "kp7sim: %s\n", why.c_str());
            return;
        }
        setenv("VLPLINK_PORTS", map_.c_str(), 1);
        const uint8_t settings[2] = {timeoutSeconds, retries};
        SetRetryParameters(settings);
        ok_ = OpenPort(7) == 1;
    }
    ~BenchPort()
    {
        CloseComm();
        sim_.Stop();
        std::error_code ec;
        std::filesystem::remove(map_, ec);
    }
    bool Ok() const { return ok_; }
    kp7sim::Simulator& Sim() { return sim_; }

private:
    kp7sim::Simulator sim_;
    std::filesystem::path map_;
    bool ok_ = false;
};
