/*
 * Drives the serial selection dialog through its own widgets and checks what it leaves in the
 * caller's group string. The dialog is built on a list of serial numbers and that string; OK or a
 * double click writes the chosen entry to it, and leaving in another way writes "Cancel". The
 * tests find the list and buttons by object name, so renaming those breaks them.
 */
#include "reports/views/frm_log_select_serial.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace cw {
namespace {

struct LogSelectFixture : ::testing::Test {
    std::vector<std::uint32_t> serials{5001, 7002};
    std::string group = "Show All";
    // Writes its answer into group, so group and serials have to be declared above it.
    frmLogSelectSerial dialog{serials, group};
    QListWidget* list = dialog.findChild<QListWidget*>("List1");

    void press(const char* name) { dialog.findChild<QPushButton*>(name)->click(); }
};

TEST_F(LogSelectFixture, ListsShowAllThenEachSerial)
{
    EXPECT_EQ(dialog.windowTitle(), "Select Data");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Show All");
    EXPECT_EQ(list->item(1)->text(), "5001");
    EXPECT_EQ(list->item(2)->text(), "7002");
}

TEST_F(LogSelectFixture, OkTakesTheSelectedEntry)
{
    // Row 2 goes first because group already starts as "Show All": with row 0 alone, an OK that
    // wrote nothing would pass.
    for (int row : {2, 0}) {
        list->setCurrentRow(row);
        press("bttnOK");
        EXPECT_EQ(group, list->item(row)->text().toStdString());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

// The dialog opens with "Show All" selected, as it looks; a selection the user clears gives an empty
// group, which no record matches.
TEST_F(LogSelectFixture, OkRightAwayTakesShowAll)
{
    group = "unset";
    dialog.show();
    press("bttnOK");
    EXPECT_EQ(group, "Show All");

    dialog.show();
    list->clearSelection();
    press("bttnOK");
    EXPECT_EQ(group, "");
}

// Every way of leaving without OK chooses nothing, so no report opens.
TEST_F(LogSelectFixture, CancelCloseBoxAndEscapeAllCancel)
{
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {{"Cancel", [&] { press("bttnCancel"); }},
                {"close box", [&] { dialog.close(); }},
                {"Escape", [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }}};
    for (const auto& w : ways) {
        // Reset each time, or the "Cancel" left by the previous way would hide one that writes
        // nothing.
        group = "Show All";
        dialog.show();
        w.leave();
        EXPECT_EQ(group, "Cancel") << w.way;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << w.way;
        EXPECT_FALSE(dialog.isVisible()) << w.way;
    }
}

TEST_F(LogSelectFixture, DoubleClickChooses)
{
    dialog.show();
    // The clicks below aim at an item's place on screen, which needs the window to be shown and
    // laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect rect = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(group, "5001");
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace cw
