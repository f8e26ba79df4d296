// cardwright: the card station program. One main wizard window; all traffic with the KP7 runs on the
// programmer worker thread.
#include "station/port_discovery.h"
#include "app/startup.h"
#include "app/station.h"
#include "base/titles.h"
#include "app/views/frm_card_options.h"
#include "station/views/programmer_worker.h"
#include "ui/app_icon.h"
#include "ui/qt_prompts.h"

#include "cardwright_version.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before Qt starts, so it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cardwright %s\n", CARDWRIGHT_VERSION_TEXT);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: cardwright [--version | --help] [Qt options]\n\n"
                    "The Cardwright card station: prepares memory cards for validators through a KP7 card\n"
                    "programmer and reads filled cards back. The KP7 is found by itself (a cdc_acm USB serial\n"
                    "device); VLPLINK_PORTS names a port map file instead. Files go to\n"
                    "$XDG_DATA_HOME/CardwrightData (~/.local/share/CardwrightData). See cardwright(1) and\n"
                    "cardwright-cli(1) for the same work from a shell.\n");
        return 0;
    }
    // Takes the Qt options out of argc and argv, and has to exist before any widget is made.
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(cw::ui::applicationIcon()); // every window inherits it

    // Declaration order matters from here on: locals are destroyed in reverse, so the window goes
    // before the worker and station it was given, and those go before vlp and prompts.
    cw::ui::QtPrompts prompts;
    cw::Vlp vlp;
    auto reportLibrary = [&prompts](const std::string& message) {
        prompts.message(message, cw::productTitle, cw::Icon::Error, cw::Buttons::Ok);
    };
    cw::Station station;
    // Both reporters are set before StartUp, so a library message raised while starting already
    // reaches the user.
    vlp.library().setReporter(reportLibrary);
    station.cardSeal.library().setReporter(reportLibrary);
    station.StartUp(cw::applicationDataFolder(), cw::programFolder());
    prompts.setDataFolder(station.dataFolder.string());

    cw::ProgrammerWorker worker(vlp, prompts);
    cw::frmCardOptions window(station, worker, prompts, cw::systemSerialPorts);
    prompts.setParentWindow(&window);
    // Queued, so quit() runs from the event loop after the code that emitted shutDownDone has
    // returned.
    QObject::connect(&window, &cw::frmCardOptions::shutDownDone, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    // A zero timer fires only once events are being processed, so StartUp runs after show() and
    // with the event loop available to it.
    QTimer::singleShot(0, &window, [&window] { window.StartUp(); });
    // The value is a delay in milliseconds: 500 closes the window after half a second, and text
    // that is not a number counts as 0.
    if (qEnvironmentVariableIsSet("CARDWRIGHT_AUTOQUIT"))
        QTimer::singleShot(qEnvironmentVariableIntValue("CARDWRIGHT_AUTOQUIT"), &window, &QWidget::close);
    return app.exec();
}
