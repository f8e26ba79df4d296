/*
 * Keeps control states in a map that fills on first use, checking each requested name against the
 * declared set before looking it up.
 */
#include "base/control_model.h"

#include <stdexcept>

namespace cw {

void ControlModel::requireDeclared(const std::string& name) const
{
    if (!names_->count(name))
        throw std::invalid_argument("no control named \"" + name + "\"");
}

Control& ControlModel::operator[](const std::string& name)
{
    requireDeclared(name);
    return controls_[name];
}

const Control& ControlModel::at(const std::string& name) const
{
    requireDeclared(name);
    // One shared default lets a read return a reference without adding an entry.
    static const Control absent;
    auto it = controls_.find(name);
    return it == controls_.end() ? absent : it->second;
}

std::string indexed(const std::string& array, int index)
{
    return array + std::to_string(index);
}

} // namespace cw
