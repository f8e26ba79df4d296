// A saved raw record file (.nrc) of any content, imported as the program does it: a refused file is
// told, an accepted one gives a decoded record for each whole record it holds (never more than its
// header announces) and a raw buffer sized by its header; a short file is told too.
#include "fuzz/fuzz_files.h"
#include "station/card_identity.h"
#include "station/log_import.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = fuzzfiles::scratch().write("records.nrc", data, size);
    fuzzfiles::CountingPrompts prompts;
    cw::NullProgress progress;
    const cw::LogImport import = cw::ImportLogFile(file, prompts, progress);
    if (!import.ok) {
        Require(prompts.messages == 1 && import.set.records.empty());
        return 0;
    }
    const std::size_t held = (size - 1024) / 1024;
    const std::size_t announced = import.header.recordCount;
    Require(!cw::headerIsDamaged(import.header) && announced <= cw::maxCardRecords);
    Require(import.set.records.size() == std::min(held, announced));
    Require(prompts.messages == (held < announced ? 1 : 0));
    Require(import.raw.bytes.size() == (announced + 1) * 1024 && import.raw.fill == 1024 &&
            std::equal(data, data + 1024, import.raw.bytes.begin()));
    cw::CardBlock header{};
    std::copy(data, data + 1024, header.begin());
    (void)cw::classifyCard(header);
    return 0;
}
