/*
 * Opens the transaction, statistics and record selection windows on record sets built in memory
 * and reads the result back from their widgets, found by object name. The selection dialog opens a
 * results window for the row that is double-clicked, and the tests check that both keep showing
 * the data they started with. The export buttons are clicked with scripted answers in place of
 * file dialogs, and the files they write are compared with the records.
 */
#include "reports/views/frm_select_serial.h"
#include "reports/views/frm_stats_results.h"
#include "reports/views/frm_transaction.h"
#include "reports/views/log_fixture.h"
#include "reports/views/modal_script.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "reports/views/twin_gauge.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

using test::ModalScript;

// Takes the bytes as they are, so the "\r\n" line ends of the exports can be checked.
std::string readText(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = test::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}
using ::testing::ElementsAre;

// "key|text|value" per row, "*" in front of bold rows.
std::vector<std::string> rows(QWidget* window, const char* list)
{
    std::vector<std::string> out;
    // The key is not visible in the window: it is kept as user data on the first column.
    auto* tree = window->findChild<QTreeWidget*>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        out.push_back(((item->font(0).bold() ? "*" : "") + item->data(0, Qt::UserRole).toString() + "|" +
                       item->text(0) + "|" + item->text(1))
                          .toStdString());
    }
    return out;
}

TEST(TransactionWindow, ShowsTheFourTablesOfTheGroup)
{
    // Serial 5001 has a credit on channel 2 (EUR 5), a reject with code 1 (LENGTH_FAIL) and a type
    // 116 payout on channel 5 (EUR 20). The reject of 7002 must not show up in any of the tables
    // read below.
    const LogRecordSet set = test::makeSet({{.type = 255, .eventCode = 2, .serial = 5001},
                                            {.type = 0, .eventCode = 1, .serial = 5001},
                                            {.type = 116, .eventCode = 5, .serial = 5001},
                                            {.type = 0, .eventCode = 13, .serial = 7002}});
    frmTransaction window(set);
    EXPECT_EQ(window.windowTitle(), "Transaction Data");
    // The lists are filled for one group here, after construction, so this has to run before they
    // are read.
    window.InitTransactionStats("5001");
    const std::vector<std::string> overall = rows(&window, "lv1");
    ASSERT_EQ(overall.size(), 23u);
    EXPECT_EQ(overall[0], "Accepts|Note Accepts|1");
    EXPECT_EQ(overall[2], "Rejects|Note Rejects|1");
    EXPECT_THAT(rows(&window, "lvCash"), ElementsAre("*EUR01002|Dataset EUR01002|", "EUR 5|EUR 5|1", "||"));
    EXPECT_THAT(rows(&window, "lvPayout"), ElementsAre("*EUR01002|Dataset EUR01002|", "EUR 20|EUR 20|1", "||"));
    EXPECT_THAT(rows(&window, "lvReject"), ElementsAre("LENGTH_FAIL|LENGTH_FAIL|1"));
    auto* cash = window.findChild<QTreeWidget*>("lvCash");
    EXPECT_EQ(cash->headerItem()->text(0), "Note-In");
    EXPECT_TRUE(cash->topLevelItem(0)->isFirstColumnSpanned()); // a long dataset name is not cut short
    // The mask leaves only the horizontal centring flag, so a vertical flag set beside it does not
    // matter.
    EXPECT_EQ(cash->topLevelItem(1)->textAlignment(1) & Qt::AlignHCenter, Qt::AlignHCenter);
}

// Both gains are 1.0, so G is 1.00 for each sensor made here and only the path ratio differs.
StatsSensorCalibration sensor(std::uint8_t reading, std::uint8_t target)
{
    StatsSensorCalibration s;
    s.gain = 1.0;
    s.altGain = 1.0;
    s.pathReading = reading;
    s.pathTarget = target;
    return s;
}

// The item's rectangle is in viewport coordinates, so the events go to the viewport and not to the
// list itself. The row must be laid out, which is why callers wait until the window is exposed.
void doubleClick(QTreeWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// A set of three records with the third one selected, and a name for each sensor place, which the
// tests may change before they open a window.
struct StatsFixture : ::testing::Test {
    StatsRecordSet stats;
    LogRecordSet names;

    void SetUp() override
    {
        for (std::size_t i = 0; i < names.sensorNames.size(); ++i)
            names.sensorNames[i] = " Sensor " + std::to_string(i) + " ";
        StatsRecord r;
        r.serialNumber = 5001;
        r.dataset = "EUR01002";
        r.dipSwitch = 0x81;
        r.notesIn = 9;
        r.channelNotes[1] = 4;
        r.channelNotes[6] = 5;
        // Three primary and two secondary sensors fill gauges 0 to 4, so the first secondary
        // sensor, 200 over 100, is gauge 3 and takes the name "Sensor 3". The last one has target
        // 0 and so no path ratio.
        r.primarySensors = {sensor(100, 100), sensor(50, 100), sensor(10, 100)};
        r.secondarySensors = {sensor(200, 100), sensor(7, 0)};
        // The selected record is last and the others have different serial numbers, so a window
        // that took the first record would show 1111 in its title.
        stats.statsRecords = {StatsRecord{}, StatsRecord{}, r};
        stats.statsRecords[0].serialNumber = 1111;
        stats.statsRecords[1].serialNumber = 2222;
        stats.selectedStatsRecord = 2;
    }

    static std::vector<ui::TwinGauge*> visibleGauges(QWidget& window)
    {
        std::vector<ui::TwinGauge*> out;
        // isVisibleTo tells whether a gauge would show once the window does, so this picks out the
        // places in use from those the window keeps hidden.
        for (ui::TwinGauge* g : window.findChildren<ui::TwinGauge*>())
            if (g->isVisibleTo(&window))
                out.push_back(g);
        return out;
    }
};

TEST_F(StatsFixture, ResultsListAndDipText)
{
    frmStatsResults window(stats, names.sensorNames);
    EXPECT_EQ(window.windowTitle(), "Card Record results for 5001");
    const std::vector<std::string> list = rows(&window, "lv1");
    // Four rows of identity and a separator, then the total, two channels, rejects, frauds,
    // another separator and jams make 12. Channels without notes are left out, but Rejects stays
    // in the list with 0.
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[3], "Dip|Dip|10000001");
    EXPECT_EQ(list[4], "| |");
    EXPECT_EQ(list[5], "*Channel Data|Total notes in|9");
    EXPECT_EQ(list[6], "Channel 2|Channel 2|4");
    EXPECT_EQ(list[7], "Channel 7|Channel 7|5");
    EXPECT_EQ(list[8], "Rejects|Rejects|0");
}

TEST_F(StatsFixture, OneGaugePerSensorInOrder)
{
    frmStatsResults window(stats, names.sensorNames);
    window.show();
    // The window has 36 gauges even for five sensors; the rest are hidden.
    EXPECT_EQ(window.findChildren<ui::TwinGauge*>().size(), 36u);
    const std::vector<ui::TwinGauge*> shown = visibleGauges(window);
    ASSERT_EQ(shown.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(shown[k]->objectName(), QStringLiteral("tg1_%1").arg(k));
    auto* gauge3 = window.findChild<ui::TwinGauge*>("tg1_3");
    EXPECT_EQ(gauge3->findChild<QLabel*>("Label1")->text(), "Sensor 3");
    // The figures stand beside the bars; the tool tip adds the bands and their limits.
    EXPECT_EQ(gauge3->findChild<QLabel*>("Label2_0")->text(), "G 1.00");
    // 200 / 100 is 2.00, which lies in the orange band from 1.67 to 2.50.
    EXPECT_EQ(gauge3->findChild<QLabel*>("Label2_1")->text(), "P 2.00");
    EXPECT_EQ(gauge3->toolTip().toStdString(),
              "Sensor 3\nG (alternative gain / gain) 1.00 (green)\nP (path reading / target) 2.00 (orange)\n"
              "green 0.60 to 1.67, orange 0.40 to 0.60 and 1.67 to 2.50, red below 0.40 and above 2.50");
    EXPECT_EQ(window.findChild<ui::TwinGauge*>("tg1_4")->findChild<QLabel*>("Label2_1")->text(), "P n/a");
    EXPECT_DOUBLE_EQ(*gauge3->findChild<ui::GaugeBar*>("Picture2")->value(), 2.0);
    // Tests that the optional is empty: a missing ratio must not reach the bar as 0.
    EXPECT_FALSE(window.findChild<ui::TwinGauge*>("tg1_4")->findChild<ui::GaugeBar*>("Picture2")->value());
}

TEST_F(StatsFixture, MoreSensorsThanPlacesAreAllShown)
{
    // 30 + 10 sensors are four more than the 36 places, so the window has to add gauges. They go
    // on with the same numbering, up to tg1_39, and still get their names.
    stats.statsRecords[2].primarySensors.assign(30, sensor(1, 1));
    stats.statsRecords[2].secondarySensors.assign(10, sensor(1, 1));
    frmStatsResults window(stats, names.sensorNames);
    window.show();
    const std::vector<ui::TwinGauge*> shown = visibleGauges(window);
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(window.findChild<ui::TwinGauge*>("tg1_39")->findChild<QLabel*>("Label1")->text(), "Sensor 39");
}

TEST_F(StatsFixture, SelectionListOpensTheDoubleClickedRecord)
{
    frmSelectSerial dialog(stats, names);
    // Fills the list, so it comes before any row is counted or clicked. The first column is the
    // record's number from 0 and the second its serial number.
    dialog.InitList();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QTreeWidget*>("lv1");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "1");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "2222");
    EXPECT_EQ(list->headerItem()->text(3), "Firmware");

    // Made before the double click so that it is in place when the results window opens; seen then
    // holds that window's class and title.
    ModalScript script;
    doubleClick(list, 2);
    EXPECT_THAT(script.seen, ElementsAre("frmStatsResults:Card Record results for 5001"));
    EXPECT_TRUE(dialog.isVisible());
}

// The dialog keeps the records and sensor names it opened with: a card read while it is open, or the
// next upload, replaces the program's sets and not what this dialog and its results windows show.
TEST_F(StatsFixture, SelectionKeepsItsRecordsWhenTheProgramSetsAreReplaced)
{
    frmSelectSerial dialog(stats, names);
    dialog.InitList();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Blank records and another name take the place of the originals after the dialog has opened.
    // If it still read the caller's sets, the title would lose 5001 and the caption would be
    // "Other card".
    stats.statsRecords.assign(3, StatsRecord{});
    names.sensorNames.fill("Other card");

    std::string caption;
    // The caption has to be read while the results window is open, so the script does it and then
    // closes the window.
    ModalScript script({[&](QWidget* results) {
        caption = results->findChild<ui::TwinGauge*>("tg1_3")->findChild<QLabel*>("Label1")->text().toStdString();
        results->close();
    }});
    doubleClick(dialog.findChild<QTreeWidget*>("lv1"), 2);
    EXPECT_THAT(script.seen, ElementsAre("frmStatsResults:Card Record results for 5001"));
    EXPECT_EQ(caption, "Sensor 3");
}

// The statistics window saves what it shows, with the fields of stats-json; the transaction window its
// four lists. A file that cannot be written is told.
TEST_F(StatsFixture, ExportsSaveTheRecordAndTheLists)
{
    test::TempFolder folder;
    ScriptedPrompts prompts;
    // The answers are used up in order, one for each click below. The folder "no" does not exist,
    // so the third export, CSV again, fails to write.
    prompts.paths = {(folder.path() / "s.csv").string(), (folder.path() / "s.json").string(),
                     (folder.path() / "no" / "s.csv").string()};
    frmStatsResults window(stats, names.sensorNames, nullptr, &prompts);
    for (const char* button : {"bttnExportCSV", "bttnExportJSON", "bttnExportCSV"})
        window.findChild<QPushButton*>(button)->click();
    const std::string csv = readText(folder.path() / "s.csv");
    // rfind with position 0 looks only at the start of the text, so this checks what the file
    // begins with.
    EXPECT_EQ(csv.rfind("field,value\r\nserialNumber,5001\r\nfirmware,", 0), 0u) << csv;
    // The export numbers channels from 0, so channelNotes.1 is the count that the window shows as
    // Channel 2.
    EXPECT_NE(csv.find("\r\nchannelNotes.1,4\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\nsecondarySensors.0.pathReading,200\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\nprimarySensors.0.gain,1\r\n"), std::string::npos);
    // Only the record on display is saved: the file must equal the JSON of a set with that one
    // record, not of all three.
    StatsRecordSet one;
    one.statsRecords = {stats.statsRecords[2]};
    EXPECT_EQ(readText(folder.path() / "s.json"), statsRecordSetToJson(one));
    // One message for three clicks: the two exports that worked say nothing.
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].rfind("Error creating and saving csv file: ", 0), 0u);

    const LogRecordSet set = test::makeSet({{.type = 255, .eventCode = 2, .serial = 5001},
                                            {.type = 0, .eventCode = 1, .serial = 5001}});
    prompts.paths = {(folder.path() / "t.csv").string()};
    frmTransaction transactions(set, nullptr, &prompts);
    transactions.InitTransactionStats("5001");
    transactions.findChild<QPushButton*>("bttnExportCSV")->click();
    const std::string t = readText(folder.path() / "t.csv");
    // A counter of zero is written as 0 here, although the window's list leaves its cell empty.
    EXPECT_EQ(t.rfind("table,item,value\r\nOverall Stats,Note Accepts,1\r\nOverall Stats,Fraud Detects,0\r\n", 0), 0u) << t;
    EXPECT_NE(t.find("\r\nNote-In,Dataset EUR01002,\r\nNote-In,EUR 5,1\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\r\nReject Analysis,"), std::string::npos) << t;
}

} // namespace
} // namespace cw
