/*
 * Sends each job to the worker thread and its finishing step back to the thread this object lives
 * on. enqueue() does so with two nested queued calls, the outer one to context_, the inner one to
 * the worker object. pending_ and actionRunning_ change before the first and inside the second, so
 * the job itself does not touch them; the stop flag does cross threads and is atomic.
 */
#include "station/views/programmer_worker.h"

#include "station/views/widget_progress.h"
#include "ui/tsan_handover.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

namespace cw {

ProgrammerWorker::ProgrammerWorker(Vlp& vlp, Prompts& prompts, QObject* parent)
    : QObject(parent), vlp_(vlp), prompts_(prompts), context_(new QObject)
{
    thread_.setObjectName(QStringLiteral("programmer"));
    context_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

ProgrammerWorker::~ProgrammerWorker()
{
    // A running job may be waiting for a prompt that this thread has to show, so events are served
    // between short waits; one long wait could hang.
    thread_.quit();
    while (!thread_.wait(20))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ProgrammerWorker::enqueue(Job job, ProgressSink* progress, bool action)
{
    ++pending_;
    actionRunning_ = actionRunning_ || action;
    std::shared_ptr<ProgressSink> sink(progress ? progress : new NullProgress);
    QPointer<ProgrammerWorker> self(this);
    ui::postQueued(context_, [this, self, job = std::move(job), sink, action] {
        JobContext context{vlp_, prompts_, *sink};
        Finish finish = job(context);
        ui::postQueued(this, [this, self, finish = std::move(finish), action] {
            if (!self)
                return;
            // Counted down before finish(), so that step can already post a new card action.
            --pending_;
            if (action)
                actionRunning_ = false;
            if (finish)
                finish();
            if (action)
                emit actionFinished();
        });
    });
}

bool ProgrammerWorker::postTick(Job job)
{
    if (busy())
        return false;
    enqueue(std::move(job), nullptr, false);
    return true;
}

void ProgrammerWorker::post(Job job)
{
    enqueue(std::move(job), nullptr, false);
}

bool ProgrammerWorker::postAction(Job job, QProgressBar* bar, QLabel* label)
{
    if (actionRunning_)
        return false;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    enqueue(std::move(job), new WidgetProgress(bar, label, stop_), true);
    return true;
}

void ProgrammerWorker::requestStop()
{
    if (actionRunning_ && stop_)
        stop_->store(true, std::memory_order_release);
}

void ProgrammerWorker::runAndWait(const std::function<void(Vlp&)>& fn)
{
    // quit() is queued to this loop, so it takes effect only once exec() runs, however early fn is
    // done.
    QEventLoop loop;
    ui::postQueued(context_, [this, fn, &loop] {
        fn(vlp_);
        ui::postQueued(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
}

} // namespace cw
