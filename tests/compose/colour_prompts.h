// Scripted prompts that also keep the colour each colour dialog was opened with.
#pragma once

#include "support/scripted_prompts.h"
#include "base/prompts.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cw::test {

class ColourPrompts : public ScriptedPrompts {
public:
    std::vector<std::uint32_t> openedWith;

    std::optional<std::uint32_t> chooseColour(std::uint32_t initial) override
    {
        openedWith.push_back(initial);
        return ScriptedPrompts::chooseColour(initial);
    }
};

} // namespace cw::test
