// The pace below which a long write over the link is given up. Each block keeps its own time-out; besides
// that, a write whose last kSlowBlocks blocks each took more than kSlowBlockMs is stopped, since at that
// pace a full card or image would take many hours. Blocks in a row over the bound, not one stall, stop
// it: a single late reply (a resend) costs a second or two and the write goes on.
#pragma once

namespace vlp {

class SlowLinkGuard {
public:
    static constexpr int kSlowBlocks = 20;
    static constexpr long kSlowBlockMs = 1000;

    // The time one block took; true when the write is to stop.
    bool BlockTook(long ms)
    {
        if (ms <= kSlowBlockMs) {
            slowInARow_ = 0;
            slowTotalMs_ = 0;
            return false;
        }
        ++slowInARow_;
        slowTotalMs_ += ms;
        return slowInARow_ >= kSlowBlocks;
    }
    // The mean time of the slow blocks in a row, in milliseconds.
    long SlowPaceMs() const { return slowInARow_ > 0 ? slowTotalMs_ / slowInARow_ : 0; }

private:
    int slowInARow_ = 0;
    long slowTotalMs_ = 0;
};

} // namespace vlp
