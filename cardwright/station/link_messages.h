// Sends the message boxes of vlplink to the program's prompts. The library takes a plain function, so the
// prompts it reaches are held here for the run.
#pragma once

#include "station/link_binding.h"
#include "station/prompts.h"

namespace cw {

// prompts must outlive every later call into the library.
void routeLinkMessages(Vlp& vlp, Prompts& prompts);

} // namespace cw
