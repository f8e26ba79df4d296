#include "station/control_model.h"

namespace cw {

const Control& ControlModel::at(const std::string& name) const
{
    static const Control absent;
    auto it = controls_.find(name);
    return it == controls_.end() ? absent : it->second;
}

std::string indexed(const std::string& array, int index)
{
    return array + std::to_string(index);
}

} // namespace cw
