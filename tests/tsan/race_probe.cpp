// tsan_race_probe: a QThread-started worker and the main thread's event loop share data, the way
// chosen by the argument.
//   race      both threads write one counter with nothing ordering the writes. Qt and glib frames are
//             on both stacks and Qt created the worker's thread, yet this race is ours to see.
//   handover  each side writes, hands over with ui::postQueued or ui::callBlocking, and the other side
//             reads and writes on; prints the result. Nothing to report.
#include "ui/tsan_handover.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int counter = 0;

// Out of line, so the report names it.
[[gnu::noinline]] void RaceProbeWrite(int by) { counter += by; }

// The worker writes in a call it posts to itself: the main thread may learn of the end of the first
// call (whichever thread drops Qt's last reference to a call comes after it), never of the second, so
// the two writes are unordered however the threads run.
void race(QCoreApplication& app, QObject* worker)
{
    cw::ui::postQueued(worker, [&app, worker] {
        cw::ui::postQueued(worker, [&app] {
            RaceProbeWrite(1);
            cw::ui::postQueued(&app, [&app] { app.quit(); });
        });
    });
    RaceProbeWrite(2);
}

void handOver(QCoreApplication& app, QObject* worker, int& value, std::string& text)
{
    value = 1;
    text = "main";
    cw::ui::postQueued(worker, [&app, &value, &text] {
        value += 1;
        text += " worker";
        const int seen = cw::ui::callBlocking(&app, [&value, &text] {
            text += " main";
            return value * 10;
        });
        value = seen + 1;
        cw::ui::postQueued(&app, [&app, &value, &text] {
            std::printf("%d %s\n", value, text.c_str());
            app.quit();
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "race" && mode != "handover") {
        std::fprintf(stderr, "usage: tsan_race_probe race|handover\n");
        return 2;
    }
    QThread thread;
    auto* worker = new QObject;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();

    int value = 0;
    std::string text;
    QTimer::singleShot(0, &app, [&] {
        if (mode == "race")
            race(app, worker);
        else
            handOver(app, worker, value, text);
    });
    const int status = app.exec();
    thread.quit();
    thread.wait();
    return status;
}
