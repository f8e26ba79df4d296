/*
 * Keeps the prompts in an atomic pointer, stored before the callback is registered, because the
 * plain function showLinkMessage has no other way to reach them; icon numbers outside 0 to 3 give
 * Icon::None.
 */
#include "station/link_messages.h"

#include <atomic>

namespace cw {

namespace {

std::atomic<Prompts*> linkPrompts{nullptr};

void showLinkMessage(const char* text, const char* caption, int32_t icon)
{
    static const Icon icons[] = {Icon::None, Icon::Warning, Icon::Error, Icon::Information};
    if (Prompts* prompts = linkPrompts.load())
        prompts->message(text ? text : "", caption ? caption : "", icon >= 0 && icon <= 3 ? icons[icon] : Icon::None);
}

} // namespace

void routeLinkMessages(Vlp& vlp, Prompts& prompts)
{
    linkPrompts.store(&prompts);
    vlp.routeMessages(showLinkMessage);
}

} // namespace cw
