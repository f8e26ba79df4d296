// The simulated KP7 of tests/support, with cards from files; the program's link binding loads the
// built vlplink. Progress is recorded, and a test can act at a chosen progress text (to fault the
// programmer mid-way or to look at the port between two records).
#pragma once

#include "support/kp7_sim.h"
#include "support/scripted_prompts.h"
#include "station/link_binding.h"
#include "base/progress_sink.h"
#include "base/prompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cw::test {

class RecordingProgress : public ProgressSink {
public:
    std::vector<std::string> texts;
    std::vector<int> values;
    int minimum = -1, maximum = -1;
    bool shown = false;
    bool stop = false; // answered to stopRequested
    std::map<std::string, std::function<void()>> at; // run when the label reads this text

    void show() override { shown = true; }
    void setRange(int lo, int hi) override
    {
        minimum = lo;
        maximum = hi;
    }
    void setValue(int value) override { values.push_back(value); }
    void setText(const std::string& text) override
    {
        texts.push_back(text);
        if (auto it = at.find(text); it != at.end())
            it->second();
    }
    bool stopRequested() const override { return stop; }
};

class SimCard : public ::testing::Test, protected Kp7Sim {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes as the card file of a slot and inserts it.
    std::filesystem::path Insert(kp7sim::Slot slot, const std::vector<uint8_t>& card, const std::string& name);

    Vlp vlp{std::string(std::getenv("CW_BIN_DIR")) + "/libvlplink.so"};
    ScriptedPrompts prompts;
    RecordingProgress progress;
};

} // namespace cw::test
