// Where a window opens next to the window it belongs to: beside it, not over it.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace cw::ui {

struct BesidePlacement {
    QRect owner;  // the owner's frame, moved aside when neither side had room
    QRect window; // the new window's frame
};

// Frames in screen coordinates. The window goes to the side of owner with more room. When that side is
// narrower than the window wants, the owner first moves over towards the other side, as far as needed
// and the screen allows; the window then takes the room there, down to minimumWidth. A screen too small
// for both lets the window overlap the owner as little as it can. The height is the wanted one where the
// screen has it, the top the owner's where it fits.
BesidePlacement besideRects(const QRect& owner, const QRect& screen, const QSize& wanted, int minimumWidth);

// Places window (not shown yet) beside owner on owner's screen, narrowing it down to its minimum width
// where needed; window frames are taken to be as thick as owner's.
void placeBeside(QWidget* window, QWidget* owner);

} // namespace cw::ui
