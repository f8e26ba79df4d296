// The program's message boxes and file, folder and colour dialogs, shown with Qt on the user-interface
// thread. Called from another thread, each call is carried over to the user-interface thread and waits
// there for the user's answer, so the programmer worker can ask questions too.
#pragma once

#include "base/prompts.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace cw::ui {

class QtPrompts : public QObject, public Prompts {
    Q_OBJECT
public:
    explicit QtPrompts(QWidget* parentWindow = nullptr);

    void setParentWindow(QWidget* window) { parent_ = window; }
    // Where file dialogs start when the caller names no folder: the program's data folder.
    void setDataFolder(const std::string& folder) { dataFolder_ = folder; }

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& folder) override;
    std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                        const std::string& folder, const std::string& fileName) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& folder) override;
    std::optional<uint32_t> chooseColour(uint32_t initial) override;

private:
    template <class Fn>
    auto onUiThread(Fn fn) -> decltype(fn());

    QPointer<QWidget> parent_;
    std::string dataFolder_;
};

} // namespace cw::ui
