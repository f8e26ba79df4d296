/*
 * Drives the log results window through its own widgets: a test fills the shared record set, opens
 * the window on it, then reads cells through the list's model or clicks buttons found by object
 * name. File dialogs and messages are answered from scripted prompts, and modal dialogs by a
 * ModalScript created before the click that opens them. The window writes the chosen group and the
 * selected record back into the fixture's set, where the tests check them. Export files go to a
 * temporary folder that is removed after each test.
 */
#include "reports/views/frm_log_results.h"

#include "reports/file_bytes.h"
#include "reportviews/log_fixture.h"
#include "reportviews/modal_script.h"
#include "ui/twips.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::ModalScript;
using ::testing::ElementsAre;

struct LogResults : ::testing::Test {
    // The process id keeps test processes that run at once apart; tests within one process reuse
    // the path, so TearDown has to clear it.
    fs::path dir = fs::temp_directory_path() / ("cw-logres-" + std::to_string(::getpid()));
    ScriptedPrompts prompts;
    LogRecordSet set;

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The raw path matters only to the raw export, so the other tests leave it empty. Tests fill
    // set before they call this.
    std::unique_ptr<frmLogResults> open(const fs::path& raw = {})
    {
        auto window = std::make_unique<frmLogResults>(set, prompts, raw);
        window->show();
        return window;
    }

    static QTreeView* list(QWidget* window) { return window->findChild<QTreeView*>("lv1"); }
    // click() runs the connected slots before it returns, so the dialogs and prompts it caused can
    // be checked on the next line.
    static void press(QWidget* window, const char* name) { window->findChild<QPushButton*>(name)->click(); }

    static QString cell(QTreeView* view, int row, int column)
    {
        return view->model()->index(row, column).data().toString();
    }
};

TEST_F(LogResults, ListShowsNineColumnsAndOneKeyedRowPerRecord)
{
    set = test::makeSet({{.type = 9}, {.type = 0, .eventCode = 13, .serial = 7002}});
    set.records[0].dipSwitch = 200;
    set.records[1].dipSwitch = 5;
    set.records.push_back(test::blankRecord());
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "TK Log Data records");
    QTreeView* view = list(window.get());
    QAbstractItemModel* model = view->model();

    const char* headers[] = {"Record No", "Time Index", "Serial No", "Firmware", "Dataset",
                             "Interface", "Log Type",   "Record Data", "Dip"};
    // Widths are in twips, so the expected pixel widths go through the same conversion as the
    // form.
    const int widths[] = {600, 800, 800, 1800, 1200, 800, 2800, 1800, 600};
    ASSERT_EQ(model->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(view->columnWidth(c), ui::twips(widths[c]));
    }
    ASSERT_EQ(model->rowCount(), 3);
    QStringList row1;
    for (int c = 0; c < 9; ++c)
        row1 << cell(view, 1, c);
    // The spaces before two of the bars belong to the values: firmware and interface cells are
    // shown untrimmed.
    EXPECT_EQ(row1.join('|'), "1|1000|7002|TK100-EUR 1.23  |EUR01002|SSP  |REJECT|SLOW_MECH|5");
    // The dip value is shown in hex without padding: 200 is 12 * 16 + 8, so C8, while the 5 in row
    // 1 stays a single digit.
    EXPECT_EQ(cell(view, 0, 8), "C8");
    EXPECT_EQ(cell(view, 2, 6), "Blank Record");
    // The row key is NRC plus the row index from zero, and it can be read from a column other than
    // the first.
    EXPECT_EQ(model->index(2, 4).data(Qt::UserRole).toString(), "NRC2");
}

TEST_F(LogResults, FullCardListsEveryRecord)
{
    set.records.assign(8190, test::makeRecord({.type = 255, .eventCode = 2}));
    auto window = open();
    QTreeView* view = list(window.get());
    ASSERT_EQ(view->model()->rowCount(), 8190);
    EXPECT_EQ(cell(view, 8189, 0), "8189");
    EXPECT_EQ(view->model()->index(8189, 0).data(Qt::UserRole).toString(), "NRC8189");
}

TEST_F(LogResults, OneValidatorOpensTransactionsAtOnce)
{
    // Neither entry names a serial, so there is one validator and no group dialog appears in the
    // list of dialogs seen.
    set = test::makeSet({{.type = 255, .eventCode = 2}, {.type = 9}});
    auto window = open();
    ModalScript script;
    press(window.get(), "bttnCashTransaction");
    EXPECT_THAT(script.seen, ElementsAre("frmTransaction:Show All"));
}

TEST_F(LogResults, TwoValidatorsAskForTheGroupFirst)
{
    set = test::makeSet({{.type = 255, .eventCode = 2, .serial = 5001}, {.type = 255, .eventCode = 5, .serial = 7002}});
    auto window = open();
    std::string accepts;
    // The steps answer the dialogs in the order they open: the group choice first, then the
    // statistics window.
    ModalScript script({[](QWidget* dialog) {
                            dialog->findChild<QListWidget*>("List1")->setCurrentRow(2);
                            dialog->findChild<QPushButton*>("bttnOK")->click();
                        },
                        [&](QWidget* stats) {
                            // The text is copied out before the close, because the tree belongs to
                            // the dialog. Both records are credits, so a count of 1 shows that the
                            // one from serial 5001 was left out.
                            accepts = stats->findChild<QTreeWidget*>("lv1")->topLevelItem(0)->text(1).toStdString();
                            stats->close();
                        }});
    press(window.get(), "bttnCashTransaction");
    EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data", "frmTransaction:7002"));
    EXPECT_EQ(accepts, "1");
}

TEST_F(LogResults, GroupChoiceCancelledOrEmpty)
{
    // Two serials make each click ask for a group. Each block has its own script, which is gone
    // before the next one starts, while recordGroup carries over from block to block.
    set = test::makeSet({{.serial = 5001}, {.serial = 7002}});
    auto window = open();
    {
        ModalScript script({[](QWidget* d) { d->findChild<QPushButton*>("bttnCancel")->click(); }});
        press(window.get(), "bttnCashTransaction");
        EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data"));
        EXPECT_EQ(set.recordGroup, "Cancel");
    }
    {
        // OK without a chosen row gives an empty group, and the transaction window still opens.
        ModalScript script({[](QWidget* d) { d->findChild<QPushButton*>("bttnOK")->click(); }});
        press(window.get(), "bttnCashTransaction");
        EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data", "frmTransaction:"));
        EXPECT_EQ(set.recordGroup, "");
    }
    {
        ModalScript script;
        press(window.get(), "bttnCalibrationData");
        EXPECT_THAT(script.seen, ElementsAre("frmLogSelectSerial:Select Data"));
        // The block before left the group empty, so Show All must have been set by this click.
        EXPECT_EQ(set.recordGroup, "Show All"); // the close box keeps the group
    }
}

TEST_F(LogResults, CsvExportWritesTheListOrReportsTheError)
{
    set = test::makeSet({{.type = 9}, {.type = 9}, {.type = 9}});
    auto window = open();
    // One answer per click: a cancelled dialog, a good path, and a path in a folder that does not
    // exist.
    prompts.paths = {std::nullopt, (dir / "log.csv").string(), (dir / "none" / "log.csv").string()};
    for (int i = 0; i < 3; ++i)
        press(window.get(), "bttnExportCSV");

    // Three save dialogs and one message for the failed write; the cancelled save adds no message.
    ASSERT_EQ(prompts.calls.size(), 4u);
    EXPECT_EQ(prompts.calls[0].kind, "save");
    EXPECT_EQ(prompts.calls[0].title, "Save Data as CSV file");
    EXPECT_EQ(prompts.calls[0].text, "Log CSV *.csv|*.csv");
    std::vector<std::uint8_t> csv;
    std::string error;
    ASSERT_TRUE(readFileBytes(dir / "log.csv", csv, error));
    // Three records give four line ends, one line more than there are records.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    const ScriptedPrompts::Call& message = prompts.calls[3];
    EXPECT_EQ(message.kind, "message");
    EXPECT_EQ(message.title, "Cardwright");
    EXPECT_EQ(message.icon, Icon::Warning);
    // Only the start of the text is compared, since the error number after it depends on the
    // system.
    EXPECT_EQ(message.text.rfind("Error creating and saving csv file: \r\nNumber: ", 0), 0u);
}

TEST_F(LogResults, RawExportCopiesTheSourceFile)
{
    const std::vector<std::uint8_t> raw(3 * 1024, 0x5A);
    std::string error;
    ASSERT_TRUE(replaceFileBytes(dir / "tmpRecords.rec", raw, error));
    // The record set is empty here, so the saved bytes can only come from the source file.
    auto window = open(dir / "tmpRecords.rec");
    prompts.paths = {(dir / "saved.nrc").string()};
    press(window.get(), "bttnExportRaw");
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].title, "Save records as raw data");
    EXPECT_EQ(prompts.calls[0].text, "TK log Records *.nrc|*.nrc");
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(readFileBytes(dir / "saved.nrc", saved, error));
    EXPECT_EQ(saved, raw);

    auto orphan = open(dir / "missing.rec");
    press(orphan.get(), "bttnExportRaw");
    EXPECT_EQ(prompts.calls.size(), 1u); // nothing to save: no dialog
}

TEST_F(LogResults, DoubleClickSelectsOnlyRecordsWithNoteData)
{
    set = test::makeSet({{.type = 9}, {.type = 1, .eventCode = 3}, {.type = 0, .eventCode = 1}});
    set.records.push_back(test::blankRecord());
    // Starts at a value that is no row index, so an ignored double click can be told from one that
    // selected row 0.
    set.selectedRecord = -1;
    auto window = open();
    // The click positions come from visualRect, which needs the window shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTreeView* view = list(window.get());
    auto doubleClick = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 1));
        // The view reports a double click only on the item pressed before it, so a single click
        // goes first.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    };
    // Rows that must be ignored come first, while -1 can still prove that they changed nothing.
    doubleClick(0); // POWER_UP
    doubleClick(3); // blank
    EXPECT_EQ(set.selectedRecord, -1);
    doubleClick(1); // HOST REJECT
    EXPECT_EQ(set.selectedRecord, 1);
    doubleClick(2); // REJECT
    EXPECT_EQ(set.selectedRecord, 2);
}

} // namespace
} // namespace cw
