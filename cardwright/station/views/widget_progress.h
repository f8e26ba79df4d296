// A progress sink that drives a progress bar and a label of the window from the worker thread. Each call
// is queued to the user-interface thread; widgets that are gone by then are skipped.
#pragma once

#include "station/progress_sink.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace cw {

class WidgetProgress : public ProgressSink {
public:
    WidgetProgress(QProgressBar* bar, QLabel* label) : bar_(bar), label_(label) {}

    void show() override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void setText(const std::string& text) override;

private:
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> label_;
};

} // namespace cw
