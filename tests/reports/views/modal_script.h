// Answers the modal windows that a test action opens. Each new modal window on top is recorded as
// "objectName:windowTitle" and handed to the next step, or closed when the steps have run out.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace cw::test {

class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalScript(std::vector<Step> steps = {})
        : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

    std::vector<std::string> seen;

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        // A stack-allocated dialog may reuse the address of the one before it, so mark what was handled.
        if (w == nullptr || w->property("scriptHandled").toBool())
            return;
        w->setProperty("scriptHandled", true);
        seen.push_back((w->objectName() + ":" + w->windowTitle()).toStdString());
        if (next_ < steps_.size())
            steps_[next_++](w);
        else
            w->close();
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

} // namespace cw::test
