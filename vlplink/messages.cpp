// Message boxes of the library: there is no window toolkit here, so they go to a sink the host can set.
#include "vlplink/link_internal.h"
#include "vlplink/vlplink.h"

#include <cstdio>

namespace vlp {

namespace {
std::atomic<VlpMessageFn> messageCallback{nullptr};
}

void ShowMessage(const char* text, const char* caption, Icon icon)
{
    if (!Settings().messageMode.load())
        return;
    if (VlpMessageFn fn = messageCallback.load())
        fn(text, caption, static_cast<int32_t>(icon));
    else
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace vlp

extern "C" VLP_API int32_t SetMessageCallback(VlpMessageFn fn)
{
    vlp::messageCallback.store(fn);
    return 1;
}
