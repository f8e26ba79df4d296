/*
 * Moves and stretches child widgets as their container changes size. Each child's drawn rectangle
 * is stored with its anchor, and a resize event caught by the filter recomputes the geometry from
 * that pair and the container's drawn size. Children given by name wait in a second list until the
 * next resize.
 */
#include "ui/anchors.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace cw::ui {

QRect anchoredRect(const QRect& drawn, const QSize& drawnSize, const QSize& size, const Anchor& anchor)
{
    const double dx = size.width() - drawnSize.width(), dy = size.height() - drawnSize.height();
    const int left = drawn.left() + static_cast<int>(std::lround(anchor.left * dx));
    const int top = drawn.top() + static_cast<int>(std::lround(anchor.top * dy));
    // Edges measured as x + width so that a child's far edge lands where its anchor puts it.
    const int right = drawn.left() + drawn.width() + static_cast<int>(std::lround(anchor.right * dx));
    const int bottom = drawn.top() + drawn.height() + static_cast<int>(std::lround(anchor.bottom * dy));
    // With dx 60, a kGrow child drawn at x 10, 80 wide, gets edges 10 and 150, so width 140. A
    // container shrunk too far gives width or height 0, not a negative one.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

Anchors::Anchors(QWidget* container)
    : QObject(container)
    , container_(container)
    , drawnSize_(container->size())
{
    // anchors() looks the object up by this name, so the two strings must match.
    setObjectName(QStringLiteral("anchors"));
    container->installEventFilter(this);
}

void Anchors::add(QWidget* child, Anchor anchor)
{
    entries_.push_back({child, child->geometry(), anchor});
    child->setGeometry(anchoredRect(child->geometry(), drawnSize_, container_->size(), anchor));
}

void Anchors::add(const QString& childName, Anchor anchor)
{
    named_.emplace_back(childName, anchor);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == container_ && event->type() == QEvent::Resize)
        follow();
    return QObject::eventFilter(watched, event);
}

void Anchors::follow()
{
    // The list is emptied as it is read, so each name is tried once.
    for (const auto& [name, anchor] : std::exchange(named_, {}))
        if (auto* child = container_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
            entries_.push_back({child, child->geometry(), anchor});
    // Starting from the drawn rectangle, not the current one, keeps rounding errors from adding
    // up.
    for (const Entry& e : entries_)
        e.child->setGeometry(anchoredRect(e.drawn, drawnSize_, container_->size(), e.anchor));
}

Anchors& anchors(QWidget* container)
{
    if (auto* existing = container->findChild<Anchors*>(QStringLiteral("anchors"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new Anchors(container);
}

void makeResizable(QWidget* window, const QSize& drawn)
{
    // The old limits go first because resize() is held within them.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(drawn);
    anchors(window); // drawn at the drawn size, whatever it opens at
    const QSize opening = drawn.boundedTo(kScreenFit);
    window->resize(opening);
    window->setMinimumSize(opening);
}

} // namespace cw::ui
