/*
 * Drives the log results window through its widgets: a test fills the fixture's record set, opens
 * the window on it, presses buttons found by object name, and checks the list, the files written
 * and the questions asked. ScriptedPrompts supplies file paths and records the calls made to it,
 * while ModalScript works the modal windows and notes them in order. Both must be prepared before
 * the press that needs them, because the answers are used up during the click.
 */
#include "support/temp_folder.h"
#include "support/scripted_prompts.h"
#include "reports/views/frm_log_results.h"

#include "base/file_bytes.h"
#include "reports/views/log_fixture.h"
#include "reports/views/modal_script.h"
#include "ui/twips.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::ModalScript;
using ::testing::ElementsAre;

struct LogResults : ::testing::Test {
    test::TempFolder folder;
    const fs::path& dir = folder.path();
    ScriptedPrompts prompts;
    LogRecordSet set;


    // Builds the window from the set as it is now, so tests finish filling set before calling
    // this. The default empty path is for tests that do not use the raw export.
    std::unique_ptr<frmLogResults> open(const fs::path& raw = {})
    {
        auto window = std::make_unique<frmLogResults>(set, prompts, raw);
        window->show();
        return window;
    }

    // Widgets are found by object name, so a renamed widget in the window must be renamed in these
    // helpers too.
    static QTreeView* list(QWidget* window) { return window->findChild<QTreeView*>("lv1"); }
    static void press(QWidget* window, const char* name) { window->findChild<QPushButton*>(name)->click(); }

    static QString cell(QTreeView* view, int row, int column)
    {
        // Reads through the model, not the screen, so rows scrolled out of view can be checked as
        // well.
        return view->model()->index(row, column).data().toString();
    }

    struct TransactionRun {
        std::vector<std::string> seen;   // the modal windows, in order
        std::vector<std::string> groups; // the record group dialog's list
        std::string accepts;             // the transaction window's first figure
    };

    // Presses "Transaction Data"; in the record group dialog, if it comes, selects row (-1 leaves the list
    // as it opened) and presses OK.
    static TransactionRun runTransactions(QWidget* window, int row)
    {
        TransactionRun run;
        // The steps are taken in the order the windows appear: the first is meant for the record
        // group dialog, the second for the transaction window that follows it.
        ModalScript script({[&](QWidget* dialog) {
                                auto* groupList = dialog->findChild<QListWidget*>("List1");
                                // Without the list this is not the group dialog, so the window is
                                // closed to let the click return; groups and accepts then stay
                                // empty.
                                if (groupList == nullptr) {
                                    dialog->close();
                                    return;
                                }
                                for (int r = 0; r < groupList->count(); ++r)
                                    run.groups.push_back(groupList->item(r)->text().toStdString());
                                // The row counts "Show All" as 0, so the first validator is row 1.
                                if (row >= 0)
                                    groupList->setCurrentRow(row);
                                dialog->findChild<QPushButton*>("bttnOK")->click();
                            },
                            [&](QWidget* stats) {
                                // Column 1 of the first row, copied while the window still exists.
                                run.accepts =
                                    stats->findChild<QTreeWidget*>("lv1")->topLevelItem(0)->text(1).toStdString();
                                stats->close();
                            }});
        press(window, "bttnCashTransaction");
        // Copied out because the script ends with this function.
        run.seen = script.seen;
        return run;
    }
};

TEST_F(LogResults, ListShowsNineColumnsAndOneKeyedRowPerRecord)
{
    set = test::makeSet({{.type = 9}, {.type = 0, .eventCode = 13, .serial = 7002}});
    set.records[0].dipSwitch = 200;
    set.records[1].dipSwitch = 5;
    set.records.push_back(test::blankRecord());
    // The list now holds 5001, 7002 and 0, yet the title must say 2 validators. The blank record
    // was added after makeSet built the summary, so its serial has to be entered by hand.
    set.serialNumbers.push_back(0); // the blank record's group is no validator
    auto window = open();
    EXPECT_EQ(window->windowTitle().toStdString(), "TK Log Data records \u2014 2 validators");
    QTreeView* view = list(window.get());
    QAbstractItemModel* model = view->model();

    const char* headers[] = {"Record No", "Time Index", "Serial No", "Firmware", "Dataset",
                             "Interface", "Log Type",   "Record Data", "Dip"};
    const int widths[] = {600, 800, 800, 1800, 1200, 800, 2800, 1800, 600};
    ASSERT_EQ(model->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
        // Drawn widths at least, wider where the header or a cell needs it.
        EXPECT_GE(view->columnWidth(c), ui::twips(widths[c])) << headers[c];
        EXPECT_GE(view->columnWidth(c), view->header()->sectionSizeHint(c)) << headers[c];
    }
    ASSERT_EQ(model->rowCount(), 3);
    QStringList row1;
    for (int c = 0; c < 9; ++c)
        row1 << cell(view, 1, c);
    // The trailing blanks of the firmware and interface texts must come through untrimmed.
    EXPECT_EQ(row1.join('|'), "1|1000|7002|TK100-EUR 1.23  |EUR01002|SSP  |REJECT|SLOW_MECH|5");
    // Dip is shown in hexadecimal without a prefix: 200 is C8. The 5 in row 1 reads the same in
    // both notations, so this cell is the one that decides.
    EXPECT_EQ(cell(view, 0, 8), "C8");
    EXPECT_EQ(cell(view, 2, 6), "Blank Record");
    // The key is "NRC" and the row number. It is read from column 4 here and from column 0 in the
    // next test, so it must not depend on the first column alone.
    EXPECT_EQ(model->index(2, 4).data(Qt::UserRole).toString(), "NRC2");
}

TEST_F(LogResults, FullCardListsEveryRecord)
{
    // The records go in without a summary, which is enough because only the list is looked at.
    // Numbering starts at 0, so the last of 8190 rows is 8189.
    set.records.assign(8190, test::makeRecord({.type = 255, .eventCode = 2}));
    auto window = open();
    QTreeView* view = list(window.get());
    ASSERT_EQ(view->model()->rowCount(), 8190);
    EXPECT_EQ(cell(view, 8189, 0), "8189");
    EXPECT_EQ(view->model()->index(8189, 0).data(Qt::UserRole).toString(), "NRC8189");
}

TEST_F(LogResults, OneValidatorOpensTransactionsAtOnce)
{
    // Both records take the default serial 5001, which makes one validator and leaves nothing to
    // choose.
    set = test::makeSet({{.type = 255, .eventCode = 2}, {.type = 9}});
    auto window = open();
    // With no steps given, the script just closes the window that comes up, and its seen list
    // still names it.
    ModalScript script;
    press(window.get(), "bttnCashTransaction");
    EXPECT_THAT(script.seen, ElementsAre("frmTransaction:Transaction Data \u2014 all validators"));
}

// The record group dialog opens with "Show All" selected, so OK right away reports on every record.
TEST_F(LogResults, TwoValidatorsAskForTheGroupFirst)
{
    set = test::makeSet({{.type = 255, .eventCode = 2, .serial = 5001}, {.type = 255, .eventCode = 5, .serial = 7002}});
    auto window = open();
    struct Case {
        int row;
        const char* window;
        const char* accepts;
    };
    // Row 2 is 7002, whose single record gives a figure of 1; "Show All" counts both records and
    // gives 2. The second case reuses the window, so the earlier choice of 7002 must not carry
    // over into the newly opened dialog.
    for (const Case& c : {Case{2, "frmTransaction:Transaction Data \u2014 validator 7002", "1"},
                          Case{-1, "frmTransaction:Transaction Data \u2014 all validators", "2"}}) {
        const TransactionRun run = runTransactions(window.get(), c.row);
        EXPECT_THAT(run.seen, ElementsAre("frmLogSelectSerial:Select Data", c.window));
        EXPECT_THAT(run.groups, ElementsAre("Show All", "5001", "7002"));
        EXPECT_EQ(run.accepts, c.accepts) << c.window;
    }
}

TEST_F(LogResults, GroupChoiceCancelledOrEmpty)
{
    set = test::makeSet({{.serial = 5001}, {.serial = 7002}});
    auto window = open();
    // Refers into the window's own record set, so it shows the new choice after each press, for as
    // long as the window lives.
    const std::string& group = window->recordSet().recordGroup;
    {
        ModalScript script({[](QWidget* d) { d->findChild<QPushButton*>("bttnCancel")->click(); }});
        press(window.get(), "bttnCashTransaction");
        EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data"));
        // Cancelling is stored as the group text "Cancel", and no transaction window follows.
        EXPECT_EQ(group, "Cancel");
    }
    {
        ModalScript script({[](QWidget* d) {
            // OK with nothing selected differs from cancelling: the group becomes empty and the
            // transaction window still opens.
            d->findChild<QListWidget*>("List1")->clearSelection();
            d->findChild<QPushButton*>("bttnOK")->click();
        }});
        press(window.get(), "bttnCashTransaction");
        EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data",
                                             "frmTransaction:Transaction Data \u2014 no validator chosen"));
        EXPECT_EQ(group, "");
    }
    {
        ModalScript script; // closes the dialog with its close box
        press(window.get(), "bttnCalibrationData");
        EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data"));
        // The block before left the group empty, so this value can only come from the present
        // dialog.
        EXPECT_EQ(group, "Cancel"); // the close box cancels as Cancel does
    }
}

TEST_F(LogResults, CsvExportWritesTheListOrReportsTheError)
{
    set = test::makeSet({{.type = 9}, {.type = 9}, {.type = 9}});
    auto window = open();
    // One answer for each press: a cancelled dialog, a path that can be written, and a path in a
    // folder that does not exist.
    prompts.paths = {std::nullopt, (dir / "log.csv").string(), (dir / "none" / "log.csv").string()};
    for (int i = 0; i < 3; ++i)
        press(window.get(), "bttnExportCSV");

    // Three file dialogs and one message: neither the cancelled export nor the successful one says
    // anything more.
    ASSERT_EQ(prompts.calls.size(), 4u);
    EXPECT_EQ(prompts.calls[0].kind, "save");
    EXPECT_EQ(prompts.calls[0].title, "Save Data as CSV file");
    EXPECT_EQ(prompts.calls[0].text, "Log CSV *.csv|*.csv");
    std::vector<std::uint8_t> csv;
    std::string error;
    ASSERT_TRUE(readFileBytes(dir / "log.csv", csv, error));
    // The header line and three records.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    const ScriptedPrompts::Call& message = prompts.calls[3];
    EXPECT_EQ(message.kind, "message");
    EXPECT_EQ(message.title, "Cardwright");
    EXPECT_EQ(message.icon, Icon::Warning);
    EXPECT_EQ(message.text.rfind("Error creating and saving csv file: \r\nNumber: ", 0), 0u);
}

TEST_F(LogResults, RawExportCopiesTheSourceFile)
{
    // The record set stays empty in this test, so the saved bytes can only come from the source
    // file.
    const std::vector<std::uint8_t> raw(3 * 1024, 0x5A);
    std::string error;
    ASSERT_TRUE(replaceFileBytes(dir / "tmpRecords.rec", raw, error));
    auto window = open(dir / "tmpRecords.rec");
    prompts.paths = {(dir / "saved.nrc").string()};
    press(window.get(), "bttnExportRaw");
    // The file dialog is the only call; a successful export shows no message.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].title, "Save records as raw data");
    EXPECT_EQ(prompts.calls[0].text, "TK log Records *.nrc|*.nrc");
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(readFileBytes(dir / "saved.nrc", saved, error));
    EXPECT_EQ(saved, raw);
}

// Like the CSV export, the raw export tells the user why it failed: a source it cannot read ends it
// before the file dialog, a target it cannot write after it.
TEST_F(LogResults, RawExportReportsReadAndWriteErrors)
{
    std::string error;
    ASSERT_TRUE(replaceFileBytes(dir / "tmpRecords.rec", std::vector<std::uint8_t>(1024, 1), error));
    // A folder under a record file's name exists but cannot be read as a file, which gives EISDIR
    // where the missing file gives ENOENT.
    fs::create_directories(dir / "folder.rec");
    struct Case {
        fs::path source;
        fs::path target;
        std::vector<std::string> calls;
        std::string text;
    };
    const std::string reading = "Error reading raw data file: \r\nNumber: ";
    const std::string saving = "Error creating and saving raw data file: \r\nNumber: ";
    const Case cases[] = {
        {dir / "missing.rec", {}, {"message"}, reading + std::to_string(ENOENT) + "\r\nDescription "},
        {dir / "folder.rec", {}, {"message"}, reading + std::to_string(EISDIR) + "\r\nDescription "},
        {dir / "tmpRecords.rec", dir / "none" / "saved.nrc", {"save", "message"},
         saving + std::to_string(ENOENT) + "\r\nDescription "},
    };
    for (const Case& c : cases) {
        // The prompts are shared by the cases, so calls left from the one before would upset the
        // comparison of kinds.
        prompts.calls.clear();
        // The first two cases have an empty target, which is not asked for because reading the
        // source fails first.
        prompts.paths = {c.target.string()};
        auto window = open(c.source);
        press(window.get(), "bttnExportRaw");
        std::vector<std::string> kinds;
        for (const ScriptedPrompts::Call& call : prompts.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, c.calls) << c.source;
        // With other calls than expected, back() might be the wrong call or be taken from an empty
        // list.
        if (kinds != c.calls)
            continue;
        const ScriptedPrompts::Call& message = prompts.calls.back();
        EXPECT_EQ(message.title, "Cardwright");
        EXPECT_EQ(message.icon, Icon::Warning);
        EXPECT_EQ(message.text.rfind(c.text, 0), 0u) << message.text;
        EXPECT_GT(message.text.size(), c.text.size()); // the system's description follows
    }
    // A failed save must not create the missing folder on the way.
    EXPECT_FALSE(fs::exists(dir / "none"));
}

// The window shows and acts on the records it opened with, whatever later uploads or imports put in the
// program's set: here the next card holds a single record of another validator.
TEST_F(LogResults, KeepsItsRecordsWhenTheProgramSetIsReplaced)
{
    set = test::makeSet({{.type = 255, .eventCode = 2, .serial = 5001}, {.type = 255, .eventCode = 5, .serial = 7002}});
    auto window = open();
    set = test::makeSet({{.type = 9, .serial = 9000}});

    QTreeView* view = list(window.get());
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(cell(view, 0, 2), "5001");
    EXPECT_EQ(cell(view, 1, 2), "7002");

    // Row 2 is there only if the dialog is built from the window's own two serials; the new set
    // has just 9000.
    const TransactionRun run = runTransactions(window.get(), 2);
    EXPECT_THAT(run.groups, ElementsAre("Show All", "5001", "7002"));
    EXPECT_THAT(run.seen,
                ElementsAre("frmLogSelectSerial:Select Data", "frmTransaction:Transaction Data \u2014 validator 7002"));
    EXPECT_EQ(run.accepts, "1");

    prompts.paths = {(dir / "log.csv").string()};
    press(window.get(), "bttnExportCSV");
    std::vector<std::uint8_t> csv;
    std::string error;
    ASSERT_TRUE(readFileBytes(dir / "log.csv", csv, error));
    // The header and the window's two records make 3; the replaced set would give 2.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
}

TEST_F(LogResults, DoubleClickSelectsOnlyRecordsWithNoteData)
{
    set = test::makeSet({{.type = 9}, {.type = 1, .eventCode = 3}, {.type = 0, .eventCode = 1}});
    set.records.push_back(test::blankRecord());
    // Set before open(), because the window keeps its own records and the checks below read the
    // selection from there.
    set.selectedRecord = -1;
    auto window = open();
    // The rows need their final place on screen before visualRect can give a point to click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTreeView* view = list(window.get());
    auto doubleClick = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 1));
        // A plain click goes first because the view expects a double click on the item last
        // pressed. Events go to the viewport, whose coordinates visualRect uses.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    };
    const int& selected = window->recordSet().selectedRecord;
    // The rows that must be ignored come first, while the selection is still -1, so a wrong change
    // to it cannot be hidden by an earlier valid one.
    doubleClick(0); // POWER_UP
    doubleClick(3); // blank
    EXPECT_EQ(selected, -1);
    doubleClick(1); // HOST REJECT
    // The selection is the record's index in the set, the same as its row in the list.
    EXPECT_EQ(selected, 1);
    doubleClick(2); // REJECT
    EXPECT_EQ(selected, 2);
}

} // namespace
} // namespace cw
