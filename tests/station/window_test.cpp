/*
 * Checks the main window with no programmer attached: its layout, starting state and captions, how
 * it mirrors the wizard's model into its widgets, and how it starts, refuses and stops card
 * actions. Tests of the model change station.wizard, call mirror() and read the widgets by object
 * name. Tests of actions hand runCardAction() a lambda that loops on the worker thread while the
 * test goes on using the window. Prompts are scripted, so an answer is queued before the step that
 * asks for it.
 */
#include "support/offline_window.h"
#include "support/scripted_prompts.h"
#include "station/card_identity.h"
#include "station/paths.h"
#include "station/qt_app.h"
#include "app/views/frm_card_options.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace cw {
namespace {

class Window : public ::testing::Test, protected test::OfflineWindow {
protected:
    void SetUp() override
    {
        test::qtApp();
        startWithTables();
    }
    void TearDown() override
    {
        // The window is shut down while it still exists. After the test that closes it, this call
        // meets a window that is already closed and has to cope with that.
        window->ShutDown();
        window.reset();
    }

    // Reports a missing control, or one of another type, as a test failure but still returns null.
    // ASSERT_NE cannot be used here, since it returns without a value.
    template <class W = QWidget>
    W* find(const char* name)
    {
        W* widget = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Tries a label first and then a button, as the two share no base class with a text(); the
    // name has to belong to one of them.
    QString text(const char* name)
    {
        if (auto* label = window->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
        return find<QAbstractButton>(name)->text();
    }
    int currentPage() { return find<QTabWidget>("SSTab1")->currentIndex(); }
    void click(const char* name) { find<QAbstractButton>(name)->click(); }

};

// The main window opens at its drawn size, fits a 1366 x 768 screen and can be made larger: the pages
// take the room, the banner spans the width and the wizard buttons stay in the bottom right corner.
TEST_F(Window, ResizesWithPagesThatGrow)
{
    // Not shown (a shown window outlives this program's static application at exit): a hidden window gets
    // its resize event when it is shown, so the test hands it over itself.
    auto resized = [this](QSize size) {
        // Read before resize(), because the event carries both the old and the new size.
        // sendEvent() delivers at once, so the new layout can be read as soon as the lambda
        // returns.
        const QSize old = window->size();
        window->resize(size);
        QResizeEvent event(size, old);
        QApplication::sendEvent(window.get(), &event);
    };
    // Sends the present size once, so that the rectangles kept below come from a finished layout
    // and the later differences are due to the growth alone.
    resized(window->size());
    // The limits leave 20 pixels of the screen's 1366 and 88 of its 768 for what surrounds the
    // window.
    EXPECT_LE(window->minimumWidth(), 1346);
    EXPECT_LE(window->minimumHeight(), 680);
    EXPECT_GT(window->maximumWidth(), window->width());
    EXPECT_GT(window->maximumHeight(), window->height());
    auto* tabs = find("SSTab1");
    auto* next = find("bttnNav0");
    const QRect tabsBefore = tabs->geometry(), nextBefore = next->geometry();
    const int bannerBefore = find("fraBanner")->width();
    resized(window->size() + QSize(200, 100));
    // adjusted() moves only the right and bottom edges, so the pages must grow; translated() below
    // keeps the size, so the button must move without growing.
    EXPECT_EQ(tabs->geometry(), tabsBefore.adjusted(0, 0, 200, 100));
    EXPECT_EQ(next->geometry(), nextBefore.translated(200, 100));
    EXPECT_EQ(find("fraBanner")->width(), bannerBefore + 200);
}

TEST_F(Window, StartsOnPageZeroWithBothNavigationButtonsOff)
{
    EXPECT_EQ(window->windowTitle().toStdString(), windowCaption());
    EXPECT_EQ(currentPage(), 0);
    EXPECT_EQ(text("bttnNav0"), "&Next >>");
    EXPECT_EQ(text("bttnNav1"), "<< &Prev");
    EXPECT_FALSE(find("bttnNav0")->isEnabled());
    EXPECT_FALSE(find("bttnNav1")->isEnabled());
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for every
    // control here, because the window is not shown.
    EXPECT_TRUE(find("lblFormat")->isHidden());
    EXPECT_TRUE(find("txtPin")->isHidden());
    EXPECT_EQ(text("lblCardInfo"), "");
    EXPECT_EQ(text("lblTitle"), "Korvane Ltd - Cardwright");
    EXPECT_TRUE(find<QTabWidget>("SSTab1")->tabBar()->isHidden());
    EXPECT_EQ(find<QTabWidget>("SSTab1")->count(), 11);
    auto* types = find<QComboBox>("cmbValType1");
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "QB70");
    EXPECT_EQ(types->itemText(1), "TK480");
}

TEST_F(Window, EveryNamedControlCarriesItsCaption)
{
    // The ampersand that marks a shortcut key is part of a button's text, so it is compared too.
    const std::pair<const char*, const char*> captions[] = {
        {"Command1", "Create SD update file"},
        {"bttnOpenExisting", "Import &Log data file"},
        {"bttnValidatorHistory", "&Validator history"},
        {"lblSelectFunction", "Select required card function (Not suitable for SD cards):"},
        {"bttnFormatLog", "&Format Card for log data"},
        {"OptionRaw0", "VLP data"},
        {"OptionRaw1", "CCT data"},
        {"OptionRaw2", "MDB data"},
        {"OptionRaw3", "Raw data"},
        {"bttnUpload", "&Upload Records"},
        {"bttnFormatForStats", "&Format For Stats Collection"},
        {"bttnUploadStats", "Upload &Stats Data"},
        {"bttnLoadDataset", "&Load Dataset File"},
        {"chkPin", "Pin Check"},
        {"bttnUpdateCard", "&Update Card"},
        {"lblSdVersion", "Please select SD card update version."},
        {"optSdUpdate0", "Standard Update"},
        {"optSdUpdate1", "Smart Update for TK480"},
        {"optSdUpdate2", "Smart Update for TK480ST"},
        {"optMachine0", "TK480"},
        {"optMachine1", "TK480ST"},
        {"bttnCreateOptions", "Create Update &Options"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(text(name), caption) << name;
    EXPECT_TRUE(find<QAbstractButton>("OptionRaw0")->isChecked());
    // The bare call is the check: find() fails the test when the name is missing or is not a
    // progress bar.
    for (const char* name : {"prgFormat", "prgUpload", "prg4", "prg1", "prg3"})
        find<QProgressBar>(name);
    for (const char* name : {"lblupload", "lblStats", "Label1", "lblOptionUpdate", "MachineFrame",
                             "OptionUpdateFrame", "tvNotes", "lv1", "CCTLevelSec"})
        find(name);
    EXPECT_EQ(find<QLineEdit>("txtPin")->maxLength(), 5);
}

TEST_F(Window, TickWithoutAProgrammerSaysSo)
{
    QSignalSpy mirrored(window.get(), &frmCardOptions::mirrored);
    ASSERT_TRUE(window->PollProgrammer());
    ASSERT_TRUE(mirrored.wait(5000));
    EXPECT_EQ(text("lblConnectKP7"), "Connect a KRV KP7 to a USB port...");
    // Port 0 means that no programmer was found. That is an ordinary state, told in the label only
    // and not in a prompt.
    EXPECT_EQ(station.wizard.state.programmerPort, 0);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(Window, NextAndPrevFollowTheWizard)
{
    station.wizard.OfferFunctions(functionCaptions(FunctionList::Log));
    window->mirror();
    EXPECT_TRUE(find("bttnNav0")->isEnabled());
    EXPECT_EQ(text("optionSelect1"), "Upload Log Data");
    EXPECT_FALSE(find("optionSelect7")->isHidden());

    click("bttnNav0");
    EXPECT_EQ(currentPage(), 1);
    EXPECT_TRUE(find<QAbstractButton>("optionSelect0")->isChecked());
    EXPECT_TRUE(find("bttnNav1")->isEnabled());

    click("optionSelect2"); // Format for dataset update card
    click("bttnNav0");
    EXPECT_EQ(currentPage(), 5);
    EXPECT_FALSE(find("bttnNav0")->isEnabled()) << "page 5 waits for a file";
    // The caption at the start was "&Load Dataset File"; entering the page replaces it with one
    // that has no shortcut mark.
    EXPECT_EQ(text("bttnLoadDataset"), "Load Dataset File");

    // Prev goes from page 5 to page 1, the page the user came from, and not to page 4.
    click("bttnNav1");
    EXPECT_EQ(currentPage(), 1);
    click("bttnNav1");
    EXPECT_EQ(currentPage(), 0);
    EXPECT_FALSE(find("bttnNav1")->isEnabled());
}

TEST_F(Window, LabelColoursFollowTheModel)
{
    station.wizard.controls["lblCardInsert"].caption = "Insert a memory card into KP7..";
    station.wizard.controls["lblCardInsert"].colour = TextColour::Red;
    window->mirror();
    EXPECT_EQ(find("lblCardInsert")->palette().color(QPalette::WindowText), QColor(0xc0, 0, 0));
    // Going back to black has to be mirrored as well, or a label once red would stay red.
    station.wizard.controls["lblCardInsert"].colour = TextColour::Black;
    window->mirror();
    EXPECT_EQ(find("lblCardInsert")->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(Window, ASecondCardActionIsRefusedWhileOneRuns)
{
    // Set by the test's thread and read by the worker's, hence atomic. The lambda holds it by
    // reference, so it has to outlive the action, which the wait for finished sees to.
    std::atomic<bool> release{false};
    QSignalSpy finished(&worker, &ProgrammerWorker::actionFinished);
    auto* bar = find<QProgressBar>("prgFormat");
    auto* label = find<QLabel>("lblFormat");
    ASSERT_TRUE(window->runCardAction(
        [&](JobContext& job) -> Finish {
            while (!release.load())
                QThread::msleep(5);
            job.progress.setText("done");
            return {};
        },
        bar, label));
    EXPECT_FALSE(window->polling()) << "polling stops while an action holds the port";
    EXPECT_FALSE(window->runCardAction([](JobContext&) -> Finish { return {}; }, bar, label));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].title, "Cardwright");
    EXPECT_FALSE(window->PollProgrammer()) << "a tick never overlaps an action";
    release = true;
    ASSERT_TRUE(finished.wait(5000));
    // Runs what is still queued after the signal, so that the window has dealt with the end of the
    // action before its label and polling are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), "done");
    EXPECT_TRUE(window->polling());
}

// Controls are looked up among the window's own pages only: a report window parented here that has
// controls of the same names is never touched, and its going away leaves nothing dangling.
TEST_F(Window, ControlsAreTheWindowsOwn)
{
    // Qt::Window makes this a window of its own, but it stays a child object of the main window,
    // so a plain findChild() from there would search it too.
    auto* report = new QWidget(window.get(), Qt::Window);
    auto* foreignList = new QTreeWidget(report);
    foreignList->setObjectName(QStringLiteral("lv1"));
    auto* foreignLabel = new QLabel(QStringLiteral("report"), report);
    foreignLabel->setObjectName(QStringLiteral("Label1"));

    QWidget* list = window->control(QStringLiteral("lv1"));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, foreignList);
    EXPECT_TRUE(window->page(7)->isAncestorOf(list));
    station.wizard.controls["Label1"].caption = "page nine";
    window->mirror();
    EXPECT_EQ(foreignLabel->text(), "report");
    EXPECT_EQ(window->control<QLabel>(QStringLiteral("Label1"))->text(), "page nine");

    // Takes its list and label with it; the mirror that follows would fail if the window had kept
    // pointers to them.
    delete report;
    station.wizard.controls["Label1"].caption = "again";
    window->mirror();
    EXPECT_EQ(window->control<QLabel>(QStringLiteral("Label1"))->text(), "again");
}

// A label that a card action wrote keeps its text when the window mirrors the model again; only a
// caption the logic sets replaces it.
TEST_F(Window, ActionTextSurvivesMirroring)
{
    window->mirror();
    auto* label = find<QLabel>("Label1");
    label->setText(QStringLiteral("Transfer complete"));
    // Changes the model without touching the caption of Label1, so the next mirror has work to do
    // but no reason to overwrite the label.
    station.wizard.NextPage();
    window->mirror();
    EXPECT_EQ(label->text(), "Transfer complete");
    station.wizard.controls["Label1"].caption = "Ready";
    window->mirror();
    EXPECT_EQ(label->text(), "Ready");
}

TEST_F(Window, ValidatorTypeCaptionGoesWithItsChooser)
{
    station.wizard.OfferFunctions(functionCaptions(FunctionList::Statistics));
    window->mirror();
    click("bttnNav0");
    click("optionSelect0");
    // Chooser and caption are separate widgets, so both are checked: a caption left alone would
    // label nothing.
    EXPECT_TRUE(find("cmbValType1")->isHidden());
    EXPECT_TRUE(find("lblValType")->isHidden());
}

// Closing the window while a card action runs asks first: No leaves both running; Yes stops the action
// at its next step and the program closes down at once.
TEST_F(Window, CloseDuringACardActionAsksAndStops)
{
    std::atomic<int> steps{0};
    std::atomic<bool> stopped{false};
    ASSERT_TRUE(window->runCardAction(
        [&](JobContext& job) -> Finish {
            // The step limit ends the loop if no stop arrives: 2000 steps of at least 5 ms take 10
            // seconds or more.
            while (!job.progress.stopRequested() && steps < 2000) {
                ++steps;
                QThread::msleep(5);
            }
            // Records why the loop ended, a stop request or the step limit.
            stopped = job.progress.stopRequested();
            return {};
        },
        find<QProgressBar>("prgUpload"), find<QLabel>("lblupload")));
    QSignalSpy done(window.get(), &frmCardOptions::shutDownDone);
    prompts.answers.push_back(Answer::No);
    // close() returns false when the window refuses the close event; the action must still be
    // running and no shutdown may have been signalled.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(worker.actionRunning());
    ASSERT_EQ(prompts.messages(), std::vector<std::string>{"A card action is running. Stop it and quit?"});
    EXPECT_EQ(prompts.calls[0].buttons, Buttons::YesNo);

    prompts.answers.push_back(Answer::Yes);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(window->close());
    // Well below the 10 seconds the loop needs to run out, so closing cannot simply have waited
    // for the action to finish by itself.
    EXPECT_LT(clock.elapsed(), 1000);
    // Read straight after close(), with no wait between, so the action must have seen the request
    // before close() returned.
    EXPECT_TRUE(stopped);
    EXPECT_LT(steps, 2000);
    // Counts both attempts to close: the refused one added nothing and the accepted one signals
    // once.
    EXPECT_EQ(done.count(), 1);
}

} // namespace
} // namespace cw
