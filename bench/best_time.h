// The fastest of a number of timed runs of one piece of work, in milliseconds: the least disturbed
// figure on a shared machine.
#pragma once

#include <algorithm>
#include <chrono>

template <typename Work>
double bestMilliseconds(int rounds, Work work)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}
