// cardwright-cli's --json option: the flag and the one document it writes on standard output.
#pragma once

#include "base/json_writer.h"

namespace cw::cli {

// Writes the document and a line end on standard output.
void printJson(const JsonWriter& json);

// Removes every "--json" from argv (argc shrinks); true when there was one.
bool takeJsonFlag(int& argc, char** argv);

} // namespace cw::cli
