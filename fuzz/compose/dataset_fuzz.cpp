// The dataset parser on any bytes: it must stay inside them, and a dataset it accepts must draw, write
// back and parse again to the same fields.
#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cw::DatasetModel model;
    std::string error;
    if (!cw::ParseDataset(std::span(data, size), model, error))
        return 0;
    cw::DrawDataset(model);
    cw::WriteBackModel(model);
    cw::Bytes joined = model.headerSection;
    for (const cw::Bytes* part : {&model.nameSection, &model.faceTable, &model.tailSection})
        joined.insert(joined.end(), part->begin(), part->end());
    cw::DatasetModel again;
    if (!cw::ParseDataset(joined, again, error) || again.faces.size() != model.faces.size() ||
        again.mdbCountryCode != model.mdbCountryCode || again.channelCount != model.channelCount)
        std::abort();
    for (std::size_t k = 0; k < model.faces.size(); ++k)
        if (again.faces[k].pulses != model.faces[k].pulses || again.faces[k].channel != model.faces[k].channel)
            std::abort();
    return 0;
}
