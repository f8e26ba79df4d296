// frmCardOptions: the main window, a wizard of eleven pages on a tab control whose tab strip is hidden
// under the title banner. The page rules live in cw::Wizard; this window forwards clicks to it and then
// mirrors the wizard's pages and controls onto its widgets (mirror()).
//
// Adding a page action (the "Format Card", "Upload Records", "Update Card" ... buttons):
//   1. Write an installer `void installXxxActions(frmCardOptions& window)` in your own file and add one call
//      to it in installPageActions() (app/views/page_actions.cpp).
//   2. In it, call window.setAction("bttnXxx", handler). The handler runs on the user-interface thread
//      when the button is clicked; ask questions through window.prompts().
//   3. Talk to the KP7 only through window.runCardAction(job, bar, label): it stops the polling, runs the
//      job on the programmer worker thread (JobContext gives the link, prompts and a progress sink that
//      drives bar and label), runs the job's returned finishing step on this thread, mirrors the wizard
//      and starts polling again. It refuses (with a message) while another card action runs. Pass
//      keepPolling = true for an action that opens and closes the port per step and lets ticks run between.
//   4. Read and change program-wide data through window.station() (wizard state, sets, data folder,
//      payload paths, CRC table) from the finishing step or the handler, never from the job itself;
//      call window.mirror() after changing wizard controls outside runCardAction.
#pragma once

#include "station/port_discovery.h"
#include "station/port_failure.h"
#include "station/programmer.h"
#include "app/station.h"
#include "compose/views/page_host.h"
#include "station/views/programmer_worker.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QTabWidget;
class QLabel;
class QProgressBar;

namespace cw {

using PortSource = std::function<std::vector<SerialPortValue>()>;

class frmCardOptions : public QWidget, public PageHost {
    Q_OBJECT
public:
    // ports is called on the worker thread at every tick.
    frmCardOptions(Station& station, ProgrammerWorker& worker, Prompts& prompts, PortSource ports,
                   QWidget* parent = nullptr);

    Station& station() { return station_; }
    Prompts& prompts() override { return prompts_; }
    ProgrammerWorker& worker() { return worker_; }
    QWidget* page(int index) const;

    // A control of this window's own pages and frame, by objectName. Other windows (report windows
    // parented here) are never searched. An unknown name is a programming fault: it is reported with
    // qCritical (fatal under QT_FATAL_CRITICALS, as in the tests) and gives nullptr.
    // control<Widget>(name) casts it, and takes the control names of app/controls.h too.
    QWidget* control(const QString& name) const override;
    using PageHost::control;

    void setAction(const QString& buttonName, std::function<void()> handler) override;

    // The update pages' host.
    QWidget* widget() override { return this; }
    UpdateWork& work() override { return station_; }
    std::filesystem::path dataFolder() const override { return station_.dataFolder; }
    void whenMirrored(QObject* receiver, std::function<void()> slot) override;
    bool runCardAction(Job job, QProgressBar* bar, QLabel* label, bool keepPolling = false);

    void startPolling();
    void stopPolling();
    bool polling() const { return timer_.isActive(); }
    // One polling tick now (the timer's step); false when the worker was busy and the tick was dropped.
    bool PollProgrammer();

    void mirror();

    // The finishing step of every card write, whether it worked or not: the card is identified afresh
    // (at once, not at the next tick) before the window offers anything for it again.
    void CardWriteEnded(bool written);

    // Start-up messages (data folder, CRC table) once the window shows, then the 500 ms polling.
    void StartUp();
    void ShutDown();

signals:
    void mirrored();
    // The window has closed down: the program ends, and every other window with it.
    void shutDownDone();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void connectWizard();
    void nextClicked();
    void prevClicked();
    void registerControls(QWidget* root);
    void applyControl(QWidget* widget, const Control& control, const Control* before);
    void showIdle(int page);

    Station& station_;
    ProgrammerWorker& worker_;
    Prompts& prompts_;
    PortSource ports_;
    QTabWidget* tabs_ = nullptr;
    QTimer timer_;
    QHash<QString, QWidget*> controls_;         // filled once, when the window is built
    std::map<std::string, Control> mirrored_;   // the model as last mirrored, so unchanged state is left alone
    QHash<QString, std::function<void()>> actions_;
    PortFailureNotice portNotice_; // the ticks' port failures, each cause boxed once
    bool shutDown_ = false;
};

void installPageActions(frmCardOptions& window);

} // namespace cw
