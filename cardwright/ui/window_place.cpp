/*
 * Works out where a window goes next to its owner, then applies it to the real widgets. The
 * calculation uses outer frames in screen coordinates, while resizing a widget needs the size
 * without its frame, so placeBeside adds the frame before and takes it off after.
 */
#include "ui/window_place.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace cw::ui {

BesidePlacement besideRects(const QRect& owner, const QRect& screen, const QSize& wanted, int minimumWidth)
{
    BesidePlacement placed{owner, {}};
    const int roomLeft = owner.left() - screen.left();
    const int roomRight = screen.right() - owner.right();
    const bool right = roomRight >= roomLeft;
    // Short of room, the owner moves over by what is missing, as far as the screen's other edge allows.
    const int shift = std::clamp(wanted.width() - std::max(roomLeft, roomRight), 0, std::min(roomLeft, roomRight));
    // On a screen 1000 wide, an owner at x 300, 500 wide, has 300 free on the left. A window
    // wanting 400 moves it right by 100 and lands at x 0.
    placed.owner.translate(right ? -shift : shift, 0);
    const int room = std::max(roomLeft, roomRight) + shift;
    // The inner min keeps the bounds in order when minimumWidth exceeds the wanted width.
    const int width = std::clamp(room, std::min(minimumWidth, wanted.width()), wanted.width());
    const int height = std::min(wanted.height(), screen.height());
    const int top = std::clamp(owner.top(), screen.top(), screen.bottom() + 1 - height);
    const int left = right ? std::min(placed.owner.right() + 1, screen.right() + 1 - width)
                           : std::max(placed.owner.left() - width, screen.left());
    placed.window = QRect(left, top, width, height);
    return placed;
}

void placeBeside(QWidget* window, QWidget* owner)
{
    const QRect ownerFrame = owner->frameGeometry();
    const QRect inner = owner->geometry();
    const QSize frame(ownerFrame.width() - inner.width(), ownerFrame.height() - inner.height());
    const QScreen* screen = owner->screen();
    if (screen == nullptr)
        return;
    const BesidePlacement placed = besideRects(ownerFrame, screen->availableGeometry(), window->size() + frame,
                                               window->minimumWidth() + frame.width());
    if (placed.owner != ownerFrame)
        owner->move(placed.owner.topLeft());
    window->resize(placed.window.size() - frame);
    // move() places the outer frame, so nothing is subtracted here.
    window->move(placed.window.topLeft());
}

} // namespace cw::ui
