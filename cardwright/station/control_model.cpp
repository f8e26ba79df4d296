/*
 * Stores controls by name, creating each on first write access, and throws on names that are not
 * declared.
 */
#include "station/control_model.h"

#include "station/controls.h"

#include <stdexcept>

namespace cw {

namespace {

void requireDeclared(const std::string& name)
{
    if (!ctl::declared().count(name))
        throw std::invalid_argument("no control named \"" + name + "\"");
}

} // namespace

Control& ControlModel::operator[](const std::string& name)
{
    requireDeclared(name);
    return controls_[name];
}

const Control& ControlModel::at(const std::string& name) const
{
    requireDeclared(name);
    // A const lookup cannot insert, so declared controls not yet touched all share this default
    // one.
    static const Control absent;
    auto it = controls_.find(name);
    return it == controls_.end() ? absent : it->second;
}

std::string indexed(const std::string& array, int index)
{
    return array + std::to_string(index);
}

} // namespace cw
