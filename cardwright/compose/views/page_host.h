// What the update pages' views need from the window that holds their pages, so that they are written
// against this and never against the main window: its controls by objectName, the prompts, the update
// being composed, the data folder, button actions and a call after every mirroring of the page rules.
// The main window implements it.
#pragma once

#include "base/prompts.h"
#include "compose/update_work.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace cw {

class PageHost {
public:
    // The window: parent of the pages' dialogs and context of their connections.
    virtual QWidget* widget() = 0;
    // A control of the pages by objectName; an unknown name is a programming fault (nullptr, reported).
    virtual QWidget* control(const QString& name) const = 0;
    template <class Widget>
    Widget* control(const QString& name) const
    {
        return qobject_cast<Widget*>(control(name));
    }
    template <class Widget>
    Widget* control(const std::string& name) const
    {
        return control<Widget>(QString::fromStdString(name));
    }
    virtual Prompts& prompts() = 0;
    virtual UpdateWork& work() = 0;
    virtual std::filesystem::path dataFolder() const = 0;
    // handler runs on the user-interface thread when the button is clicked.
    virtual void setAction(const QString& buttonName, std::function<void()> handler) = 0;
    // slot runs after every mirroring of the window, for as long as receiver lives.
    virtual void whenMirrored(QObject* receiver, std::function<void()> slot) = 0;

protected:
    ~PageHost() = default;
};

} // namespace cw
