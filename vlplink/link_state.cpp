// The process-wide pieces of the link state that belong to no single operation.
#include "vlplink/link_internal.h"

#include <chrono>

namespace vlp {

LinkSettings& Settings()
{
    static LinkSettings settings;
    return settings;
}

int64_t ClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<bool>& KillFlag()
{
    static std::atomic<bool> kill{false};
    return kill;
}

} // namespace vlp
