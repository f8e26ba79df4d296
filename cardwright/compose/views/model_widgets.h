// Widgets of the composition pages and dialogs that mirror a model.
#pragma once

#include "base/control_model.h"

#include <string>
#include <vector>

class QComboBox;
class QRect;
class QString;
class QWidget;

namespace cw::ui {

// Shows a modelled control (visible, enabled, caption, checked) on its widget: the caption is a button's or
// label's text, a frame's title, a text box's text or a chooser's current item (none when it is not one
// of the items).
void showControl(QWidget* widget, const Control& control);

// A drop-down list with fixed items, placed and named.
QComboBox* placeChooser(QWidget* parent, const QString& name, const QRect& rect, const std::vector<std::string>& items);

} // namespace cw::ui
