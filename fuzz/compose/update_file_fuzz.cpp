// Dataset (.bv1) and bezel (.rbz) files of any content, read as either kind. The readers look far into a
// file (the interface block lies some 160 KB in), so the input describes a file compactly: three bytes
// of file size, two of the length of the head, then the head (the start of the file) and the tail (its
// end); zeros fill the gap. A size below the input's own gives the rest of the input as the whole file.
// A refusal is always told; what is loaded holds exactly the lengths the update set records.
#include "compose/dataset_reader.h"
#include "compose/update_card.h"
#include "fuzz/fuzz_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kLargestFile = 1u << 20;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

cw::Bytes FileOf(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return cw::Bytes(data, data + size);
    const std::size_t wanted = std::min<std::size_t>(data[0] << 16 | data[1] << 8 | data[2], kLargestFile);
    const std::size_t headLength = std::min<std::size_t>(data[3] << 8 | data[4], size - 5);
    const std::uint8_t* rest = data + 5;
    const std::size_t restLength = size - 5;
    if (wanted <= restLength)
        return cw::Bytes(rest, rest + restLength);
    cw::Bytes file(wanted, 0);
    std::copy(rest, rest + headLength, file.begin());
    std::copy(rest + headLength, rest + restLength, file.end() - static_cast<std::ptrdiff_t>(restLength - headLength));
    return file;
}

void Check(const cw::Bytes& file, cw::UpdateFileKind kind)
{
    fuzzfiles::CountingPrompts prompts;
    const std::optional<cw::LoadedUpdate> loaded = cw::ParseUpdateFile("fuzz.bv1", file, kind, prompts);
    if (!loaded) {
        Require(prompts.messages > 0);
        return;
    }
    const cw::UpdateSet& set = loaded->set;
    Require(set.validatorType == "TK480" && set.imageBytes.size() == set.imageLength);
    if (kind == cw::UpdateFileKind::Bezel)
        return;
    Require(set.imageLength % 128 == 0 && set.imageLength > file.size());
    Require(set.datasetBytes.size() == set.datasetLength &&
            std::size_t{set.datasetOffset} + set.datasetLength == file.size());
    Require(set.interfaceBlock.size() == set.interfaceBlockLength && set.interfaceBlockLength == cw::kInterfaceBlockLength);
    Require(loaded->model.faces.size() == loaded->model.faceCount);
    // The edited dataset goes back over the image at its offset, leaving the length alone.
    Require(cw::ImageWithEditedDataset(set).size() == set.imageBytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const cw::Bytes file = FileOf(data, size);
    Check(file, cw::UpdateFileKind::Dataset);
    Check(file, cw::UpdateFileKind::Bezel);
    return 0;
}
