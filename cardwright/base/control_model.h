// The state of the window's controls as the wizard and the polling see it. The window mirrors it onto
// its widgets by objectName, so every rule about "show", "enable" and "caption" stays testable without Qt.
// Control arrays use the array name followed by the index ("optionSelect3", "bttnNav0"). Only the names
// the model was made with exist (the window's declare theirs in app/controls.h); any other name throws
// std::invalid_argument.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

namespace cw {

enum class TextColour { Default, Black, Red };

// A caption or check state that the logic never set stays as the window designed it.
struct Control {
    bool visible = true;
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<std::string> caption;
    TextColour colour = TextColour::Default;

    std::string text() const { return caption.value_or(std::string()); }
};

class ControlModel {
public:
    // names: every control the model may hold; it must outlive the model.
    explicit ControlModel(const std::set<std::string>& names) : names_(&names) {}

    // Creates a declared control on first use with the defaults above.
    Control& operator[](const std::string& name);
    // A declared control the logic never touched reads as the defaults.
    const Control& at(const std::string& name) const;
    bool has(const std::string& name) const { return controls_.count(name) != 0; }
    const std::map<std::string, Control>& all() const { return controls_; }

private:
    void requireDeclared(const std::string& name) const;

    const std::set<std::string>* names_;
    std::map<std::string, Control> controls_;
};

// "bttnNav" + 0 -> "bttnNav0".
std::string indexed(const std::string& array, int index);

} // namespace cw
