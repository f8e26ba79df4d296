// A progress sink that drives a progress bar and a label of the window from the worker thread. Each call
// is queued to the user-interface thread; widgets that are gone by then are skipped.
#pragma once

#include "base/progress_sink.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <atomic>
#include <memory>

namespace cw {

class WidgetProgress : public ProgressSink {
public:
    // stop, when given, is the worker's stop request for the action this sink reports on.
    WidgetProgress(QProgressBar* bar, QLabel* label, std::shared_ptr<const std::atomic<bool>> stop = nullptr)
        : bar_(bar), label_(label), stop_(std::move(stop))
    {
    }

    void show() override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void setText(const std::string& text) override;
    bool stopRequested() const override { return stop_ && stop_->load(std::memory_order_acquire); }

private:
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> label_;
    std::shared_ptr<const std::atomic<bool>> stop_;
};

} // namespace cw
