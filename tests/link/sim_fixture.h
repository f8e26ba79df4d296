// The simulated KP7 of tests/support as COM7, and the library set back to known settings around each
// test (its state is process-wide).
#pragma once

#include "support/kp7_sim.h"
#include "vlplink/vlplink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace linktest {

struct Message {
    std::string text;
    std::string caption;
    int icon;
};

// Messages the library showed since the fixture started.
std::vector<Message>& Messages();

VlpRecord MakeCommand(std::initializer_list<uint8_t> data, uint8_t address = 0);
uint16_t Result(const VlpRecord& reply);
std::vector<uint8_t> Bytes(const VlpRecord& record, size_t count);
void SetRetries(uint8_t timeoutSeconds, uint8_t retries);

class SimLink : public ::testing::Test {
protected:
    static constexpr int kPort = cw::test::Kp7Sim::kPort;

    void SetUp() override;
    void TearDown() override;
    // Opens COM7 and checks that it opened.
    void Open();
    VlpRecord Send(std::initializer_list<uint8_t> data);

    // The port was released: see Kp7Sim::PortReleased (the link is asked too).
    bool PortReleased() const { return kp7_.PortReleased(); }

    cw::test::Kp7Sim kp7_;
    const cw::test::TempFolder& dir_ = kp7_.dir;
    kp7sim::Simulator& sim_ = kp7_.sim;
};

// Runs fn on a thread of its own and waits up to limitMs for it to end. When it is still running then,
// release() is called so that it can end after all (a test must fail on a hang, not hang itself), the
// thread is joined and the result is false.
bool FinishesWithin(long long limitMs, const std::function<void()>& fn, const std::function<void()>& release);

// Milliseconds that fn took.
template <typename Fn>
long long ElapsedMs(Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace linktest
