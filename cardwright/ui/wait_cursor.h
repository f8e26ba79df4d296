// The wait cursor over the whole program while a step runs on the user-interface thread. It goes back
// when the guard ends, however the step ends. Guards nest the way Qt's override cursors stack.
#pragma once

#include <QApplication>

namespace cw::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace cw::ui
