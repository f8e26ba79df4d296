// Widgets placed the way the window layouts are drawn up: positions and sizes in twips, converted once
// through twips(), each widget named so that code and tests find it by objectName.
#pragma once

#include "ui/twips.h"

#include <QRect>
#include <QString>
#include <QWidget>

namespace cw::ui {

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

template <class W>
W* place(QWidget* parent, const QString& name, const QRect& rect)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}

// A widget with a caption (buttons, labels, check boxes, option buttons).
template <class W>
W* place(QWidget* parent, const QString& name, const QRect& rect, const QString& caption)
{
    W* widget = place<W>(parent, name, rect);
    widget->setText(caption);
    return widget;
}

} // namespace cw::ui
