/*
 * Copies the state of a Control onto whatever Qt widget stands for it, choosing the setter by the
 * widget's runtime type, and builds the fixed drop-down lists whose items such captions must
 * match.
 */
#include "compose/views/model_widgets.h"

#include "ui/placement.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace cw::ui {
namespace {

void showCaption(QWidget* widget, const QString& text)
{
    if (auto* chooser = qobject_cast<QComboBox*>(widget))
        chooser->setCurrentIndex(chooser->findText(text));
    else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        if (box->text() != text) // keeps the cursor where the user is typing
            box->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(widget))
        frame->setTitle(text);
}

} // namespace

void showControl(QWidget* widget, const Control& control)
{
    widget->setHidden(!control.visible);
    widget->setEnabled(control.enabled);
    // An absent caption or check state leaves the widget's own as it was.
    if (control.caption)
        showCaption(widget, QString::fromStdString(*control.caption));
    // Qt ignores unchecking the checked radio button of an exclusive group; it clears once its
    // neighbour is checked, so a pair settles after both are shown.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && control.checked)
        button->setChecked(*control.checked);
}

QComboBox* placeChooser(QWidget* parent, const QString& name, const QRect& rect, const std::vector<std::string>& items)
{
    auto* chooser = place<QComboBox>(parent, name, rect);
    for (const std::string& item : items)
        chooser->addItem(QString::fromStdString(item));
    return chooser;
}

} // namespace cw::ui
