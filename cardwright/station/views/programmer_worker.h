// All traffic with the KP7 runs on one worker thread, one job at a time, so a programmer that does not
// answer (a second per exchange) never freezes the window. A job runs on the worker with the link, the
// prompts (carried over to the user-interface thread) and a progress sink, and returns a finishing step
// that the user-interface thread runs afterwards; that is where results reach the wizard and the sets.
//
// Polling ticks are dropped while any job is queued or running, so a tick and a card action never
// overlap; a second card action is refused while one runs.
#pragma once

#include "station/link_binding.h"
#include "base/progress_sink.h"
#include "base/prompts.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace cw {

struct JobContext {
    Vlp& vlp;
    Prompts& prompts;
    ProgressSink& progress;
};

using Finish = std::function<void()>;
using Job = std::function<Finish(JobContext&)>;

class ProgrammerWorker : public QObject {
    Q_OBJECT
public:
    // prompts must be usable from any thread (ui::QtPrompts is).
    ProgrammerWorker(Vlp& vlp, Prompts& prompts, QObject* parent = nullptr);
    ~ProgrammerWorker() override;

    bool busy() const { return pending_ > 0; }
    bool actionRunning() const { return actionRunning_; }

    // A polling tick; false (and nothing posted) while another job is queued or running.
    bool postTick(Job job);
    // A programmer exchange that must not be lost (the check after Prev); it waits behind earlier jobs.
    void post(Job job);
    // A card action driving bar and label; false while another card action runs.
    bool postAction(Job job, QProgressBar* bar, QLabel* label);
    // Asks the running card action to stop before its next record or block (its progress sink says so).
    void requestStop();

    // Runs fn on the worker after the jobs before it, waiting for it while the window keeps serving
    // the prompts of those jobs. Used when the program closes.
    void runAndWait(const std::function<void(Vlp&)>& fn);

signals:
    void actionFinished();

private:
    void enqueue(Job job, ProgressSink* progress, bool action);

    Vlp& vlp_;
    Prompts& prompts_;
    QThread thread_;
    QObject* context_; // lives on the worker thread; jobs are queued to it
    int pending_ = 0;
    bool actionRunning_ = false;
    std::shared_ptr<std::atomic<bool>> stop_; // the running action's stop request
};

} // namespace cw
