// What happens when the library is loaded and unloaded.
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"

namespace vlp {

namespace {

__attribute__((constructor)) void OnLoad() { DownloadOnLoad(); }

__attribute__((destructor)) void OnUnload()
{
    try {
        Settings().closeMode.store(false);
        ReleasePort();
        MonitorLogOnUnload();
    } catch (...) {
    }
}

} // namespace

} // namespace vlp
