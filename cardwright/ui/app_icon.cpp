#include "ui/app_icon.h"

#include <QDirIterator>

// The icons are built into the static user-interface library; registering them here, from a function the
// program calls, keeps the linker from leaving them out. Q_INIT_RESOURCE names a global symbol.
static void registerIconResources()
{
    Q_INIT_RESOURCE(cardwright_icons);
}

namespace cw::ui {

// Every size in the resource folder; QIcon reads each file's size from the file itself.
QIcon applicationIcon()
{
    registerIconResources();
    QIcon icon;
    QDirIterator files(QStringLiteral(":/cardwright/icons"), {QStringLiteral("*.png")}, QDir::Files);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

} // namespace cw::ui
