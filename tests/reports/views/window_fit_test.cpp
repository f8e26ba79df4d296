// Report windows on a 1366 x 768 screen: they open within it, can be resized, their lists and charts grow
// with them, their columns start wide enough to read, and their titles tell what they show.
#include "support/scripted_prompts.h"
#include "reports/views/frm_display_note.h"
#include "reports/views/frm_graph_data.h"
#include "reports/views/frm_log_results.h"
#include "reports/views/frm_log_select_serial.h"
#include "reports/views/frm_packet_log.h"
#include "reports/views/frm_select_serial.h"
#include "reports/views/frm_stats_results.h"
#include "reports/views/frm_transaction.h"
#include "reports/views/report_widgets.h"
#include "reports/views/log_fixture.h"
#include "ui/anchors.h"
#include "ui/twips.h"
#include "ui/window_place.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cw {
namespace {

// An anchor gives the share of the window's size change that the left, top, right and bottom edges
// each take. For {0.5, 0, 1, 1} and 100 more pixels of width, the left edge moves 50 to 60 and the
// right edge 100 to 210, which leaves a width of 150.
TEST(Anchors, EdgesFollowTheirShareOfTheChange)
{
    const QRect drawn(10, 20, 100, 50);
    // The window size at which the rectangle was drawn; changes are measured from here.
    const QSize was(400, 300);
    const struct {
        ui::Anchor anchor;
        QSize now;
        QRect expected;
    } cases[] = {
        {ui::kFixed, {500, 400}, drawn},
        {ui::kGrow, {500, 400}, {10, 20, 200, 150}},
        {ui::kGrowDown, {500, 400}, {10, 20, 100, 150}},
        {ui::kBottom, {500, 400}, {10, 120, 100, 50}},
        {ui::kBottomRight, {500, 400}, {110, 120, 100, 50}},
        {{0.5, 0, 1, 1}, {500, 300}, {60, 20, 150, 50}}, // the second of two columns sharing the width
        {ui::kGrow, {400, 300}, drawn},
        {ui::kGrow, {300, 250}, {10, 20, 0, 0}}, // never a negative size
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::anchoredRect(drawn, was, c.now, c.anchor), c.expected) << c.now.width() << "x" << c.now.height();
}

// A window is put next to its owner at full width if either side has room, else narrowed down to
// its minimum width, else the owner is moved aside. Overlap is the last resort.
TEST(PlaceBeside, TheWindowGoesWhereItCoversNothing)
{
    // The height of 720 leaves the 710 high note 10 pixels of play, which is why an owner at y 50
    // or 100 gets its window at y 10.
    const QRect screen(0, 0, 1366, 720);
    const QSize note(855, 710);
    // For the owner at 258 there are 258 pixels free on the left and 1366 - 1113 = 253 on the
    // right, both under 480. Pushed right to 511, it frees 511 on the left, which is enough. In
    // the last case 1366 - 1200 = 166 is free at best, so the window keeps its minimum of 450 and
    // starts at 916.
    const struct {
        const char* what;
        QRect owner;
        int minimumWidth;
        QRect owner2, window;
    } cases[] = {
        {"room on the right", {0, 100, 400, 500}, 400, {0, 100, 400, 500}, {400, 10, 855, 710}},
        {"room on the left", {900, 0, 466, 500}, 400, {900, 0, 466, 500}, {45, 0, 855, 710}},
        {"narrowed to the room", {0, 0, 855, 500}, 450, {0, 0, 855, 500}, {855, 0, 511, 710}},
        {"owner moved to the right", {258, 50, 855, 500}, 480, {511, 50, 855, 500}, {0, 10, 511, 710}},
        {"owner moved to the left", {100, 50, 855, 500}, 480, {0, 50, 855, 500}, {855, 10, 511, 710}},
        {"owner moved only as far as needed", {0, 50, 400, 500}, 480, {0, 50, 400, 500}, {400, 10, 855, 710}},
        {"too small a screen overlaps", {0, 0, 1200, 500}, 450, {0, 0, 1200, 500}, {916, 0, 450, 710}},
    };
    for (const auto& c : cases) {
        const ui::BesidePlacement placed = ui::besideRects(c.owner, screen, note, c.minimumWidth);
        EXPECT_EQ(placed.owner, c.owner2) << c.what;
        EXPECT_EQ(placed.window, c.window) << c.what;
        EXPECT_TRUE(screen.contains(placed.window)) << c.what;
        // Only demanded when both widths fit next to each other. The last case, 450 + 1200 = 1650,
        // is exempt, while 511 + 855 = 1366 fits exactly and is checked.
        if (placed.window.width() + placed.owner.width() <= screen.width())
            EXPECT_FALSE(placed.window.intersects(placed.owner)) << c.what;
    }
}

// Supplies small data sets of one validator and a recipe for each report window, so the tests
// below can run the same checks over every window in the list.
struct ReportWindows : ::testing::Test {
    ScriptedPrompts prompts;
    LogRecordSet set = test::makeSet({{.type = 255, .eventCode = 2, .serial = 128539},
                                      {.type = 0, .eventCode = 12, .serial = 128539},
                                      {.type = 1, .eventCode = 3, .serial = 128539}});
    StatsRecordSet stats;

    ReportWindows()
    {
        // The second record stays blank, so the stats windows also meet one without serial number,
        // dataset or firmware.
        stats.statsRecords.resize(2);
        stats.statsRecords[0].serialNumber = 128539;
        stats.statsRecords[0].dataset = "EUR01002";
        stats.statsRecords[0].firmware = "TK100-EUR 1.23  ";
        stats.selectedStatsRecord = 0;
    }

    // Describes how to build one window and what should stretch in it. The recipe is called by the
    // test, so each test gets fresh windows, one at a time.
    struct Window {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* grows;       // the child that takes the room the window gains
        // False leaves the width unchecked; the height must still follow.
        bool growsSideways = true;
    };

    // The recipes capture the fixture and use its data and prompts, so they must not be called
    // after the test has ended.
    std::vector<Window> windows()
    {
        return {
            {"frmLogResults", [&] { return std::make_unique<frmLogResults>(set, prompts, ""); }, "lv1"},
            {"frmTransaction",
             [&] {
                 // The window is filled by a separate call after construction, so the recipe makes
                 // it before handing the window over. The serial selection further down does the
                 // same with its list.
                 auto w = std::make_unique<frmTransaction>(set);
                 w->InitTransactionStats(kShowAllRecords);
                 return w;
             },
             "lvReject"},
            {"frmGraphData", [&] { return std::make_unique<frmGraphData>(set, prompts); }, "msc1"},
            {"frmDisplayNote", [&] { return std::make_unique<frmDisplayNote>(set, prompts); }, "plots"},
            {"frmSelectSerial",
             [&] {
                 auto w = std::make_unique<frmSelectSerial>(stats, set);
                 w->InitList();
                 return w;
             },
             "lv1"},
            {"frmLogSelectSerial",
             [&] { return std::make_unique<frmLogSelectSerial>(set.serialNumbers, set.recordGroup); }, "List1"},
            {"frmStatsResults", [&] { return std::make_unique<frmStatsResults>(stats, set.sensorNames); }, "lv1",
             false},
            {"frmPacketLog",
             [&] { return std::make_unique<frmPacketLog>(std::vector<std::uint8_t>(64, 0x7f), 1, prompts); },
             "txtLog"},
        };
    }

    static QWidget* grower(QDialog* window, const char* name)
    {
        if (std::string(name) == "plots")
            return window->findChild<QScrollArea*>();
        return window->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

TEST_F(ReportWindows, OpenWithinTheScreenAndGrowWhenResized)
{
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QDialog> window = w.make();
        window->show();
        EXPECT_LE(window->width(), ui::kScreenFit.width());
        EXPECT_LE(window->height(), ui::kScreenFit.height());
        EXPECT_LE(window->minimumWidth(), window->width());
        EXPECT_LE(window->minimumHeight(), window->height());
        EXPECT_GT(window->maximumWidth(), window->width()) << "resizable";
        EXPECT_GT(window->maximumHeight(), window->height()) << "resizable";

        QWidget* child = grower(window.get(), w.grows);
        ASSERT_NE(child, nullptr) << w.grows;
        // Taken after show(), when the first layout is done, so the difference below comes from
        // the resize alone.
        const QSize before = child->size();
        window->resize(window->size() + QSize(120, 90));
        // The child must take the whole 90 pixels of added height. Of the width it need only gain
        // some, as columns may share it.
        EXPECT_EQ(child->height(), before.height() + 90);
        if (w.growsSideways)
            EXPECT_GT(child->width(), before.width());
        // The lower right corner is the one that leaves the window first. It is mapped to window
        // coordinates because a button may sit inside another widget.
        for (auto* button : window->findChildren<QPushButton*>())
            EXPECT_TRUE(window->rect().contains(button->mapTo(window.get(), button->rect().bottomRight())))
                << button->objectName().toStdString() << " stays inside";
    }
}

// Every column of every list starts at least as wide as its header and the cells of its first rows.
TEST_F(ReportWindows, ColumnsFitTheirHeadersAndCells)
{
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QDialog> window = w.make();
        window->show();
        // QTreeWidget derives from QTreeView, so both kinds of list are found. A window without a
        // list passes with nothing to check.
        for (QTreeView* view : window->findChildren<QTreeView*>()) {
            QAbstractItemModel* model = view->model();
            const QFontMetrics metrics = view->fontMetrics();
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString header = model->headerData(c, Qt::Horizontal).toString();
                // Measured in the header's own font, which can differ from that of the cells.
                EXPECT_GE(view->columnWidth(c), view->header()->fontMetrics().horizontalAdvance(header))
                    << view->objectName().toStdString() << " " << header.toStdString();
                for (int r = 0; r < model->rowCount(); ++r) {
                    // The text of a spanned row runs across the columns, so it says nothing about
                    // the width of any one of them.
                    if (view->isFirstColumnSpanned(r, {}))
                        continue;
                    const QModelIndex index = model->index(r, c);
                    QFont font = view->font();
                    // Bold text is wider, so a bold cell is measured in bold. A cell that gives no
                    // font yields a default one, which is not bold.
                    font.setBold(index.data(Qt::FontRole).value<QFont>().bold());
                    EXPECT_GT(view->columnWidth(c), QFontMetrics(font).horizontalAdvance(index.data().toString()))
                        << view->objectName().toStdString() << " " << index.data().toString().toStdString();
                }
            }
        }
    }
}

TEST_F(ReportWindows, LogResultsColumnsReadTheirTypicalTexts)
{
    // Not shown on purpose: the widths have to be right as soon as the window is constructed.
    frmLogResults window(set, prompts, "");
    auto* view = window.findChild<QTreeView*>("lv1");
    const QFontMetrics metrics = view->fontMetrics();
    EXPECT_GT(view->columnWidth(1), metrics.horizontalAdvance("Time Index"));
    EXPECT_GT(view->columnWidth(7), metrics.horizontalAdvance("DISABLED_BY_HOST"));
}

// Lists made before they have rows (the interface page's option lists) show every header whole.
TEST(ReportLists, EmptyListsStartWithWholeHeaders)
{
    QWidget parent;
    // The last column is drawn with width 0 and must still be widened to its header. The parent
    // owns the list and deletes it.
    QTreeWidget* list = ui::addReportList(&parent, "lvPayoutOptions",
                                          {{"Note", 1200}, {"BNV Encrypt", 1000}, {"Checksum", 900}, {"DES Key", 0}});
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString header = list->headerItem()->text(c);
        EXPECT_GT(list->columnWidth(c), list->header()->fontMetrics().horizontalAdvance(header)) << header.toStdString();
    }
    // Widening is a minimum, not a refit, so a column with room to spare keeps its drawn width.
    EXPECT_EQ(list->columnWidth(0), ui::twips(1200)) << "a drawn width wide enough stays";
}

TEST(ReportTitles, TellWhatTheWindowShows)
{
    const std::string dash = "\u2014";
    // The log title names the validator when the records share one serial number, counts them when
    // there are several, and drops the suffix for an empty set. Two records of 128539 therefore
    // read as one validator, not two.
    const struct {
        QString title;
        std::string expected;
    } cases[] = {
        {ui::groupTitle("Transaction Data", "128539"), "Transaction Data " + dash + " validator 128539"},
        {ui::groupTitle("Transaction Data", kShowAllRecords), "Transaction Data " + dash + " all validators"},
        {ui::groupTitle("Sensor calibration Data", ""), "Sensor calibration Data " + dash + " no validator chosen"},
        {frmLogResults::logResultsTitle(test::makeSet({{.serial = 128539}, {.serial = 128539}})),
         "TK Log Data records " + dash + " validator 128539"},
        {frmLogResults::logResultsTitle(test::makeSet({{.serial = 5001}, {.serial = 7002}, {.serial = 8003}})),
         "TK Log Data records " + dash + " 3 validators"},
        {frmLogResults::logResultsTitle(LogRecordSet{}), "TK Log Data records"},
        {frmDisplayNote::noteTitle(), "Note data"},
        {frmDisplayNote::noteTitle(4, test::makeRecord({.type = 255, .eventCode = 5})),
         "Note data " + dash + " record 4: CASH_CREDIT_TRANSACTION 20 EUR"},
    };
    // Compared as UTF-8 bytes, which is what toStdString() returns, so the dash must match as
    // well.
    for (const auto& c : cases)
        EXPECT_EQ(c.title.toStdString(), c.expected);
}

} // namespace
} // namespace cw
