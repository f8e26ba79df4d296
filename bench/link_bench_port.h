// The simulated KP7 of tests/support as COM7, opened through the library, for the link benchmarks.
#pragma once

#include "support/kp7_sim.h"
#include "vlplink/vlplink.h"

#include <cstdio>
#include <string>

class BenchPort {
public:
    // Opens COM7 with the given reply timeout and re-send count; Ok() tells whether it worked.
    BenchPort(uint8_t timeoutSeconds, uint8_t retries)
    {
        std::string why;
        if (!kp7_.Start(&why)) {
            std::fprintf(stderr, "kp7sim: %s\n", why.c_str());
            return;
        }
        const uint8_t settings[2] = {timeoutSeconds, retries};
        SetRetryParameters(settings);
        ok_ = OpenPort(cw::test::Kp7Sim::kPort) == 1;
    }
    ~BenchPort()
    {
        CloseComm();
        kp7_.Stop();
    }
    bool Ok() const { return ok_; }
    kp7sim::Simulator& Sim() { return kp7_.sim; }

private:
    cw::test::Kp7Sim kp7_;
    bool ok_ = false;
};
