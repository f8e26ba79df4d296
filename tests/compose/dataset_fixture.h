// Small datasets for the interface page tests: faces on chosen channels, drawn so that the per-channel
// tables (channelPresent, channelValueText) are filled as after a load.
#pragma once

#include "compose/dataset_edit.h"
#include "compose/dataset_model.h"

#include <initializer_list>
#include <string>

namespace cw::test {

inline DatasetModel DatasetWithFaces(std::initializer_list<int> channels, const std::string& description = "EUR series 2")
{
    DatasetModel model;
    model.description = description;
    model.currencyCode = "EUR";
    model.valueMultiplier = 1;
    for (int k : channels) {
        model.channelValue[k] = static_cast<std::uint8_t>(5 * k);
        model.faces.push_back({std::to_string(5 * k) + " EUR front", static_cast<std::int16_t>(k), 1, 0, "EUR", ""});
    }
    model.faceCount = static_cast<std::uint16_t>(model.faces.size());
    DrawDataset(model);
    return model;
}

} // namespace cw::test
