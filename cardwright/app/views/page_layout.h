// The common measures of the wizard pages, in twips, the progress bar every action page carries, and the
// placement helpers the page builders use.
#pragma once

#include "ui/placement.h"

#include <QProgressBar>

namespace cw::pageLayout {

using ui::place;
using ui::twipsRect;

constexpr int margin = 300;
constexpr int fullWidth = 8700;

inline QProgressBar* progressBar(QWidget* parent, const QString& name, const QRect& rect)
{
    auto* bar = ui::place<QProgressBar>(parent, name, rect);
    bar->setTextVisible(false);
    bar->setValue(0);
    return bar;
}

} // namespace cw::pageLayout
