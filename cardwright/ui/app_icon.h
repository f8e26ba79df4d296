// The program's icon, which every window shows: the application's window icon, set once at start-up.
#pragma once

#include <QIcon>

namespace cw::ui {

// The memory-card icon in each size the program ships (from ui/icons/cardwright.svg).
QIcon applicationIcon();

} // namespace cw::ui
