// The calibration graph and note data windows as the log results window opens them.
#include "support/temp_folder.h"
#include "support/scripted_prompts.h"
#include "reports/views/frm_log_results.h"

#include "base/file_bytes.h"
#include "reports/note_data.h"
#include "reports/views/frm_display_note.h"
#include "reports/views/frm_graph_data.h"
#include "reports/views/note_plot_box.h"
#include "reports/views/log_fixture.h"
#include "reports/views/modal_script.h"
#include "ui/twips.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QXYSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QValueAxis>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::ModalScript;
using ::testing::ElementsAre;

// Gives r P primary sensors reading 10 + i (target 100 + i) and S secondary ones reading 50 + j
// (target 150 + j), gain settings (10, 20), and a note signal whose sample k is base + k.
void addSensors(LogRecord& r, int primary, int secondary, std::uint8_t length = 45, int base = 0)
{
    // The counts are set together with the vectors they describe, so a record reused with other
    // numbers stays consistent. Both counts are cast to a byte and must stay within 255.
    r.primarySensorCount = static_cast<std::uint8_t>(primary);
    r.secondarySensorCount = static_cast<std::uint8_t>(secondary);
    r.primarySensors.clear();
    r.secondarySensors.clear();
    for (int i = 0; i < primary; ++i)
        r.primarySensors.push_back({10, 20, 3.81, static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(100 + i)});
    for (int j = 0; j < secondary; ++j)
        r.secondarySensors.push_back({10, 20, 3.81, static_cast<std::uint8_t>(50 + j), static_cast<std::uint8_t>(150 + j)});
    r.noteLength = length;
    // Fifty samples go to each primary sensor, whatever length says; secondary sensors get
    // readings but no samples. That is why a record of three primary and one secondary sensor
    // fills three boxes in the note window.
    r.noteSamples.resize(50 * static_cast<std::size_t>(primary));
    // The cast wraps the ramp at 256. With 24 sensors k reaches 1199, which is stored as 175 when
    // base is 0; with base 200 and one sensor the values run from 200 to 249 and do not wrap.
    for (std::size_t k = 0; k < r.noteSamples.size(); ++k)
        r.noteSamples[k] = static_cast<std::uint8_t>(base + k);
}

// Each test fills set through records() and addSensors(), then calls open() and drives the window
// through its named child widgets. File names and messages go through prompts, so a test queues
// its answers there beforehand and reads the recorded calls afterwards.
struct NoteGraphWindows : ::testing::Test {
    test::TempFolder folder;
    // A reference into folder, so folder has to stay declared above it: members are initialised in
    // the order of their declaration.
    const fs::path& dir = folder.path();
    ScriptedPrompts prompts;
    LogRecordSet set;

    void SetUp() override
    {
        // Trailing blanks are deliberate. The sensor list shows a name with its padding, while a
        // chart title has it trimmed, and the tests compare both forms.
        for (std::size_t i = 0; i < set.sensorNames.size(); ++i)
            set.sensorNames[i] = "Sensor " + std::to_string(i) + "          ";
    }

    // Records with names kept: makeSet would start a new set.
    void records(std::initializer_list<test::RecordFields> rows)
    {
        // Taken by value, because the assignment below replaces the whole set, the names from
        // SetUp() included.
        const auto names = set.sensorNames;
        set = test::makeSet(rows);
        set.sensorNames = names;
    }

    // Call this after the last change to set.records. Tests add sensors, firmware and blank
    // records once records() has returned, and the summary must be rebuilt from that final state
    // before the window is built on it.
    std::unique_ptr<frmLogResults> open()
    {
        rebuildLogSummary(set);
        auto window = std::make_unique<frmLogResults>(set, prompts, fs::path());
        window->show();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. The wait matters because later steps send mouse events to positions
        // taken from the laid-out view.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // The row counts from 0 in the list as shown; in these tests it equals the record's number
    // because the list is opened with all records in order.
    static void doubleClick(frmLogResults* window, int row)
    {
        auto* view = window->findChild<QTreeView*>("lv1");
        // visualRect() answers in viewport coordinates, so the events go to the viewport and not
        // to the tree view around it.
        const QRect rect = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Presses "Calibration Data" and hands the graph window to look, after the record group dialog (if
    // it comes) has been answered with row groupRow.
    static std::vector<std::string> withGraph(frmLogResults* window, int groupRow,
                                              const std::function<void(frmGraphData*)>& look)
    {
        // Closing happens whether or not the cast succeeds: the button's click returns only when
        // the modal window has gone. If another window comes first, look is skipped and the
        // returned list shows what was opened instead.
        auto graphStep = [&](QWidget* w) {
            if (auto* graph = qobject_cast<frmGraphData*>(w))
                look(graph);
            w->close();
        };
        std::vector<ModalScript::Step> steps;
        // A negative groupRow means that no group dialog is expected, so the graph step must be
        // the first one. With a row given, the steps are the dialog's answer and then the graph.
        if (groupRow >= 0)
            steps.push_back([groupRow](QWidget* d) {
                d->findChild<QListWidget*>("List1")->setCurrentRow(groupRow);
                d->findChild<QPushButton*>("bttnOK")->click();
            });
        steps.push_back(graphStep);
        // The script must be running before the click, which blocks in the modal window's own
        // event loop. The script's timer fires inside that loop, and by the time click() returns
        // the steps have been carried out, so capturing locals by reference is fine.
        ModalScript script(steps);
        window->findChild<QPushButton*>("bttnCalibrationData")->click();
        return script.seen;
    }

    static QChart* chartOf(frmGraphData* graph) { return graph->findChild<QChartView*>("msc1")->chart(); }

    // Every point of the series named name, over all its runs.
    static std::vector<QPointF> points(QChart* chart, const QString& name)
    {
        // One line can be spread over several series of the same name. Their points are gathered
        // first and then sorted by x, so that an index means the nth plotted record and not the
        // order of the series.
        std::vector<QPointF> all;
        for (QAbstractSeries* s : chart->series())
            if (s->name() == name)
                for (const QPointF& p : static_cast<QXYSeries*>(s)->points())
                    all.push_back(p);
        std::sort(all.begin(), all.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        return all;
    }

    // The runs of the line named name: the rows (from 1) each unbroken piece passes through.
    static std::vector<std::vector<int>> runs(QChart* chart, const QString& name)
    {
        // The lines are path items among the chart's children, not series, and are recognised by
        // the name kept in their data slot 0. Reading the path shows where a line is broken, which
        // the points alone do not tell.
        std::vector<std::vector<int>> pieces;
        for (QGraphicsItem* item : chart->childItems()) {
            auto* line = dynamic_cast<QGraphicsPathItem*>(item);
            if (line == nullptr || line->data(0).toString() != name)
                continue;
            const QPainterPath& path = line->path();
            for (int e = 0; e < path.elementCount(); ++e) {
                // A move starts a new piece. The first element of a painter path is a move, so
                // pieces has an entry before back() is used.
                if (path.elementAt(e).isMoveTo())
                    pieces.emplace_back();
                // Only x is kept, so the first series can serve for the conversion even when the
                // line is the gain, which has another vertical axis. The chart must have been laid
                // out, or the positions map to meaningless rows.
                const int row = qRound(chart->mapToValue(path.elementAt(e), chart->series().front()).x());
                // Neighbouring elements that round to the same row count once. Elements at rows 2,
                // 2, 3 and 4 thus give the piece {2, 3, 4}.
                if (pieces.back().empty() || pieces.back().back() != row)
                    pieces.back().push_back(row);
            }
        }
        return pieces;
    }

    // Hidden markers are passed over, so the result is what a user can read in the legend, in its
    // order.
    static std::vector<std::string> legend(QChart* chart)
    {
        std::vector<std::string> names;
        for (QLegendMarker* m : chart->legend()->markers())
            if (m->isVisible())
                names.push_back(m->label().toStdString());
        return names;
    }
};

TEST_F(NoteGraphWindows, CalibrationDataOpensTheGraphOfTheFirstSensor)
{
    // Records 1 and 3 are the types that are not plotted, which leaves 0, 2 and 4. The gaps let
    // the checks tell a record's number from its place among the points.
    records({{.type = 255, .eventCode = 2}, {.type = 9}, {.type = 0, .eventCode = 13}, {.type = 7}, {.type = 1, .eventCode = 3}});
    for (LogRecord& r : set.records)
        addSensors(r, 3, 2);
    // Blanks on both sides show that the title is trimmed at both ends, while the list entry keeps
    // the name as it is.
    set.sensorNames[0] = "  LEFT              ";
    // A blank record counts 255 sensors in the set's maxima, none in the list; its serial number 0 is no
    // validator, so the records are one validator's and no group is asked for.
    set.records.push_back(test::blankRecord());
    auto window = open();

    std::vector<std::string> sensors;
    const auto seen = withGraph(window.get(), -1, [&](frmGraphData* graph) {
        auto* list = graph->findChild<QListWidget*>("List1");
        for (int r = 0; r < list->count(); ++r)
            sensors.push_back(list->item(r)->text().toStdString());
        EXPECT_EQ(list->currentRow(), 0);
        QChart* chart = chartOf(graph);
        EXPECT_EQ(chart->title(), "LEFT 3 samples"); // POWER_UP and PATH_OPEN left out
        EXPECT_THAT(legend(chart), ElementsAre("Path Reading", "Path Target", "Gain"));
        // Each point stands at its record's number in the log list.
        const auto readings = points(chart, "Path Reading");
        // A failing ASSERT returns from this lambda only; graphStep still closes the window, so
        // the test does not hang.
        ASSERT_EQ(readings.size(), 3u);
        EXPECT_EQ(readings[0], QPointF(0, 10));
        EXPECT_EQ(readings[1], QPointF(2, 10));
        EXPECT_EQ(readings[2], QPointF(4, 10));
        EXPECT_EQ(points(chart, "Path Target")[1], QPointF(2, 100));
        EXPECT_EQ(points(chart, "Gain")[0], QPointF(0, 3.81));
        // One horizontal grid: the gain axis draws none of its own.
        EXPECT_FALSE(static_cast<QValueAxis*>(chart->axes(Qt::Vertical, chart->series().back())[0])->isGridLineVisible());
        // Gain has its own axis at the right.
        auto* gainSeries = chart->series().back();
        // Relies on the gain being the last series added to the chart.
        const auto axes = chart->axes(Qt::Vertical, gainSeries);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(axes[0]->alignment(), Qt::AlignRight);
        EXPECT_EQ(static_cast<QValueAxis*>(axes[0])->titleText(), "Gain");

        list->setCurrentRow(4); // secondary sensor 1
        // Fetched again after the selection changed, so the checks hold whether the window refills
        // its chart or puts a new one in the view.
        chart = chartOf(graph);
        EXPECT_EQ(chart->title(), "Sensor 4 3 samples");
        EXPECT_EQ(points(chart, "Path Reading")[0], QPointF(0, 51));
        EXPECT_EQ(points(chart, "Path Target")[2], QPointF(4, 151));
    });
    // A single entry also proves that no group dialog came before the graph.
    EXPECT_THAT(seen, ElementsAre("frmGraphData:Sensor calibration Data \u2014 validator 5001"));
    EXPECT_EQ(sensors, (std::vector<std::string>{"  LEFT              ", "Sensor 1          ", "Sensor 2          ",
                                                 "Sensor 3          ", "Sensor 4          "}));
}

TEST_F(NoteGraphWindows, GraphOfAChosenGroupAndOfAnEmptyOne)
{
    records({{.type = 255, .eventCode = 2, .serial = 5001}, {.type = 255, .eventCode = 2, .serial = 7002},
             {.type = 3, .serial = 7002}});
    for (LogRecord& r : set.records)
        addSensors(r, 2, 0);
    auto window = open();
    std::string title;
    // A chart is of one validator: the group dialog offers the validators, not "Show All".
    std::vector<std::string> offered;
    {
        // This script lives in its own block so that it is gone before the next one starts. Were
        // both polling, this one, with its steps used up, could close the dialog that the second
        // script is meant to answer.
        ModalScript choose({[&](QWidget* d) {
                                auto* list = d->findChild<QListWidget*>("List1");
                                for (int r = 0; r < list->count(); ++r)
                                    offered.push_back(list->item(r)->text().toStdString());
                                list->setCurrentRow(1);
                                d->findChild<QPushButton*>("bttnOK")->click();
                            },
                            [&](QWidget* w) {
                                title = chartOf(qobject_cast<frmGraphData*>(w))->title().toStdString();
                                w->close();
                            }});
        window->findChild<QPushButton*>("bttnCalibrationData")->click();
        EXPECT_EQ(offered, (std::vector<std::string>{"5001", "7002"}));
        EXPECT_THAT(choose.seen,
                    ElementsAre("frmLogSelectSerial:Select Data",
                                "frmGraphData:Sensor calibration Data \u2014 validator 7002"));
        EXPECT_EQ(title, "Sensor 0 2 samples");
    }

    // OK without a selection gives the empty group: an empty chart that says so.
    std::size_t series = 99;
    ModalScript script({[](QWidget* d) {
                            d->findChild<QListWidget*>("List1")->clearSelection();
                            d->findChild<QPushButton*>("bttnOK")->click();
                        },
                        [&](QWidget* w) {
                            QChart* chart = chartOf(qobject_cast<frmGraphData*>(w));
                            title = chart->title().toStdString();
                            series = points(chart, "Path Reading").size() + points(chart, "Gain").size();
                            w->close();
                        }});
    window->findChild<QPushButton*>("bttnCalibrationData")->click();
    EXPECT_THAT(script.seen,
                ElementsAre("frmLogSelectSerial:Select Data",
                            "frmGraphData:Sensor calibration Data \u2014 no validator chosen"));
    EXPECT_EQ(title, "0 samples"); // no records, so no sensor to name
    // The variable started at 99, so 0 shows that the step really ran and counted no points.
    EXPECT_EQ(series, 0u);
}

// A record without an entry for the sensor breaks the lines at its row: no point, no zero.
TEST_F(NoteGraphWindows, MissingEntriesBreakTheLines)
{
    records({{.type = 255, .eventCode = 2}, {.type = 0, .eventCode = 13}, {.type = 255, .eventCode = 2},
             {.type = 1, .eventCode = 3}, {.type = 253, .eventCode = 1}});
    // Record 1 is left without sensors, and record 4 below gets one only. Sensor 0 is therefore
    // missing at row 1, and sensor 1 at rows 1 and 4.
    for (std::size_t i : {0u, 2u, 3u})
        addSensors(set.records[i], 2, 0);
    addSensors(set.records[4], 1, 0);
    auto window = open();
    withGraph(window.get(), -1, [&](frmGraphData* graph) {
        // Gives the chart time to lay itself out before runs() maps positions. The script's timer
        // keeps firing meanwhile, but finds the window already marked as handled.
        QTest::qWait(50);
        auto* list = graph->findChild<QListWidget*>("List1");
        QChart* chart = chartOf(graph);
        using Runs = std::vector<std::vector<int>>;
        EXPECT_EQ(runs(chart, "Path Reading"), (Runs{{0}, {2, 3, 4}}));
        EXPECT_EQ(runs(chart, "Gain"), (Runs{{0}, {2, 3, 4}}));
        list->setCurrentRow(1);
        chart = chartOf(graph);
        QTest::qWait(50);
        // Row 4 drops off the end, and row 0 remains a piece of its own although it has no
        // neighbour to be joined to.
        EXPECT_EQ(runs(chart, "Path Target"), (Runs{{0}, {2, 3}}));
        EXPECT_EQ(points(chart, "Path Target").size(), 3u);
    });
}

// A click on a point names the record as the log list does: its number and type. Power-up records are
// not plotted, so the record's number is not its place among the points.
TEST_F(NoteGraphWindows, ClickOnAPointTellsTheRecord)
{
    // Records 0, 3 and 4 are plotted. The one clicked below is the second point but record 3, so
    // an answer built from the point's place would say 1.
    records({{.type = 255, .eventCode = 2}, {.type = 9}, {.type = 9}, {.type = 0, .eventCode = 13}, {.type = 253, .eventCode = 1}});
    for (LogRecord& r : set.records)
        addSensors(r, 1, 0);
    auto window = open();
    withGraph(window.get(), -1, [&](frmGraphData* graph) {
        auto* view = graph->findChild<QChartView*>("msc1");
        QChart* chart = view->chart();
        QAbstractSeries* readings = chart->series().front();
        QTest::qWait(50); // the chart lays out its plot area once shown
        // The position is worked out with the reading's own axes, as the gain uses a different
        // vertical scale, and then turned into view pixels for the click.
        const QPointF at = chart->mapToPosition(QPointF(3, 10), readings);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(at));
    });
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "3 REJECT");
    EXPECT_EQ(prompts.calls[0].title, "cardwright");
    EXPECT_EQ(prompts.calls[0].icon, Icon::None);
}

TEST_F(NoteGraphWindows, GraphSavesCsvAndPngOrTellsWhy)
{
    records({{.type = 255, .eventCode = 2}, {.type = 0, .eventCode = 13}});
    addSensors(set.records[0], 2, 0);
    auto window = open();
    // One answer for each click below, in the same order. The folder "no" is not created, so the
    // last two saves fail.
    prompts.paths = {(dir / "g.csv").string(), (dir / "g.png").string(), (dir / "no" / "g.csv").string(),
                     (dir / "no" / "g.png").string()};
    withGraph(window.get(), -1, [&](frmGraphData* graph) {
        for (const char* button : {"bttnSaveCsv", "bttnSavePng", "bttnSaveCsv", "bttnSavePng"})
            graph->findChild<QPushButton*>(button)->click();
    });
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(readFileBytes(dir / "g.csv", bytes, error));
    // Record 1 has no sensors: it counts among the 2 samples and keeps its row, but its three
    // values are empty fields, not zeros.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Validator 5001: Sensor 0 2 samples\r\nrecord,serial,type,sensor,pathReading,pathTarget,gain\r\n"
              "0,5001,CASH_CREDIT_TRANSACTION,Sensor 0,10,100,3.81\r\n1,5001,REJECT,Sensor 0,,,\r\n");
    ASSERT_TRUE(readFileBytes(dir / "g.png", bytes, error));
    QImage png;
    ASSERT_TRUE(png.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
    // At 15 twips a pixel this is 784.8 by 496.8, rounded to 785 by 497.
    EXPECT_EQ(png.size(), QSize(ui::twips(11772), ui::twips(7452)));
    const auto messages = prompts.messages();
    // Only the two failures speak; a successful save gives no message.
    ASSERT_EQ(messages.size(), 2u);
    // rfind() with position 0 tests for a prefix. What follows depends on the system's error and
    // is left unchecked.
    EXPECT_EQ(messages[0].rfind("Error creating and saving csv file: \r\nNumber: ", 0), 0u);
    EXPECT_EQ(messages[1].rfind("Error creating and saving png file: \r\nNumber: ", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(NoteGraphWindows, DoubleClickShowsTheNoteInOneReusedWindow)
{
    records({{.type = 255, .eventCode = 2, .multiplier = 10}, {.type = 9}, {.type = 1, .eventCode = 3}});
    addSensors(set.records[0], 3, 1, 45);
    // Fewer sensors than record 0, so a box left over from it would be noticed, and another
    // length, so a label that was not updated would be too.
    addSensors(set.records[2], 2, 0, 30, 100);
    auto window = open();

    doubleClick(window.get(), 1); // POWER_UP: nothing
    EXPECT_EQ(window->noteWindow(), nullptr);

    doubleClick(window.get(), 0);
    frmDisplayNote* note = window->noteWindow();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->isModal());
    EXPECT_EQ(note->windowTitle(), "Note data \u2014 record 0: CASH_CREDIT_TRANSACTION 50 EUR");
    EXPECT_EQ(note->findChild<QLabel*>("lblLength")->text(), "Length: 45");
    // Twenty boxes exist even for three sensors; the unused ones are blank.
    ASSERT_EQ(note->boxes().size(), 20u);
    for (std::size_t k = 0; k < 20; ++k)
        EXPECT_EQ(note->boxes()[k]->isBlank(), k >= 3) << k;
    // At the size it is drawn at the window holds five rows of four boxes; it may open smaller, to fit the
    // screen or beside the list, and then scrolls.
    note->resize(ui::twips(12615), ui::twips(12240));
    // Box 19 is row 4, column 3 of the grid, counted from 0, since 19 = 4 * 4 + 3.
    EXPECT_EQ(note->boxes()[19]->geometry(), QRect(ui::twips(120 + 3120 * 3), ui::twips(120 + 2280 * 4),
                                                   ui::twips(3012), ui::twips(2172)));
    EXPECT_EQ(note->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0) << "20 boxes need no scrolling";

    doubleClick(window.get(), 2);
    EXPECT_EQ(window->noteWindow(), note);
    EXPECT_EQ(note->windowTitle(), "Note data \u2014 record 2: HOST REJECT 10 EUR");
    EXPECT_EQ(note->findChild<QLabel*>("lblLength")->text(), "Length: 30");
    // Without "Overlay Graphs" the earlier record's third box does not linger.
    for (std::size_t k = 0; k < 20; ++k)
        EXPECT_EQ(note->boxes()[k]->isBlank(), k >= 2) << k;

    note->findChild<QPushButton*>("bttnClear")->click();
    EXPECT_EQ(note->windowTitle(), "Note data");
    // Clearing resets the title and the boxes but leaves the length label as it was.
    EXPECT_EQ(note->findChild<QLabel*>("lblLength")->text(), "Length: 30");
    for (ui::NotePlotBox* box : note->boxes())
        EXPECT_TRUE(box->isBlank());
}

// Counts the pixels of a box's drawing that are near colour.
int pixelsOf(const QImage& image, const QColor& colour)
{
    // The distance is summed over the three channels, and a limit of 60 allows for blended edges.
    // Grey #808080 and red #c83a2a are 72 + 70 + 86 = 228 apart, so one signal is not counted as
    // the other.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                     std::abs(c.blue() - colour.blue()) < 60;
        }
    return n;
}

TEST_F(NoteGraphWindows, OverlayKeepsBothSignals)
{
    records({{.type = 255, .eventCode = 2}, {.type = 255, .eventCode = 2}});
    addSensors(set.records[0], 1, 0, 45, 0);    // a rising ramp from the bottom
    addSensors(set.records[1], 1, 0, 45, 200);  // near the top
    auto window = open();
    doubleClick(window.get(), 0);
    frmDisplayNote* note = window->noteWindow();
    ASSERT_NE(note, nullptr);
    const QImage first = note->boxes()[0]->image();
    // Set before the second double click, because the box consults it when the next record is
    // drawn.
    note->findChild<QCheckBox*>("chkOverlay")->setChecked(true);
    doubleClick(window.get(), 1);
    const QImage both = note->boxes()[0]->image();
    const int h = both.height();
    // Counts dark pixels of any hue from row fromY down to the bottom. Grey and red both fall
    // under the limit of 200, so ink of either signal shows up.
    auto inkBelow = [h](const QImage& image, int fromY) {
        int n = 0;
        for (int y = fromY; y < h; ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).lightness() < 200;
        return n;
    };
    EXPECT_GT(inkBelow(first, h * 2 / 3), 0) << "the ramp starts at the bottom";
    // The second signal stays in the upper part, so equal counts mean that nothing of the first
    // was erased and nothing was added below.
    EXPECT_EQ(inkBelow(both, h * 2 / 3), inkBelow(first, h * 2 / 3)) << "the first signal stays";
    // A record is drawn in grey: the ramp has grey pixels and none darker.
    const QImage ramp = first.copy(0, h * 2 / 3, first.width(), h - h * 2 / 3);
    EXPECT_GT(pixelsOf(ramp, QColor(128, 128, 128)), 0);
    EXPECT_EQ(pixelsOf(ramp, QColor(0, 0, 0)), 0);
    EXPECT_GT(pixelsOf(both, QColor(0xc8, 0x3a, 0x2a)), 0) << "the second one is drawn in the next colour";
    EXPECT_EQ(note->legendText(), "#808080 record 0, #c83a2a record 1");

    note->findChild<QCheckBox*>("chkOverlay")->setChecked(false);
    doubleClick(window.get(), 1);
    // With overlay off the ramp is gone, and record 1 takes the first colour again.
    EXPECT_EQ(inkBelow(note->boxes()[0]->image(), h * 2 / 3), 0);
    EXPECT_EQ(note->legendText(), "#808080 record 1");
}

TEST_F(NoteGraphWindows, MoreThanTwentySensorsScroll)
{
    records({{.type = 0, .eventCode = 4}});
    set.records[0].firmware = "TK0481 V2.01    ";
    addSensors(set.records[0], 24, 0, 30);
    auto window = open();
    doubleClick(window.get(), 0);
    frmDisplayNote* note = window->noteWindow();
    ASSERT_NE(note, nullptr);
    // Beyond twenty sensors the window makes one box for each.
    ASSERT_EQ(note->boxes().size(), 24u);
    EXPECT_FALSE(note->boxes()[23]->isBlank());
    auto* area = note->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // However narrow the window opened, its boxes flow into the columns it has room for.
    for (ui::NotePlotBox* box : note->boxes())
        EXPECT_LE(box->geometry().right(), area->viewport()->width()) << box->objectName().toStdString();

    // At the width it is drawn at, box 23 is the fourth of the sixth row of the same grid.
    note->resize(ui::twips(12615), note->height());
    const QRect box19 = note->boxes()[19]->geometry(), box20 = note->boxes()[20]->geometry(),
                box23 = note->boxes()[23]->geometry();
    // Box 23 is row 5, column 3, right below box 19; box 20 starts that row and lies below box 16.
    EXPECT_EQ(box23.topLeft(), box19.topLeft() + QPoint(0, ui::twips(2280)));
    EXPECT_EQ(box20.topLeft(), note->boxes()[16]->geometry().topLeft() + QPoint(0, ui::twips(2280)));
    EXPECT_EQ(box23.size(), QSize(ui::twips(3012), ui::twips(2172)));
    // Six rows end at 120 + 2280 * 5 + 2172 = 13692 twips, more than the drawn height of 12240.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(box23.right(), area->viewport()->width()) << "the scroll bar covers no box";
}

TEST_F(NoteGraphWindows, ExportWritesTheNoteDataFileOrTellsWhy)
{
    records({{.type = 255, .eventCode = 2}});
    set.records[0].firmware = "TK0310 V1.00    ";
    addSensors(set.records[0], 2, 0);
    auto window = open();
    doubleClick(window.get(), 0);
    frmDisplayNote* note = window->noteWindow();
    ASSERT_NE(note, nullptr);
    // The three exports are in turn cancelled, written, and refused for want of the folder.
    prompts.paths = {std::nullopt, (dir / "n.nt1").string(), (dir / "no" / "n.nt1").string()};
    for (int i = 0; i < 3; ++i)
        note->findChild<QPushButton*>("bttnExport")->click();
    // Three requests for a path and one message, for the failed write; cancelling is silent.
    ASSERT_EQ(prompts.calls.size(), 4u);
    EXPECT_EQ(prompts.calls[0].title, "Save Current Note Data");
    EXPECT_EQ(prompts.calls[0].text, "Note Data *.nt1|*.nt1");
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(readFileBytes(dir / "n.nt1", bytes, error));
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(bytes[50], 39); // sensor 1 starts at sample 39 of a packed record
    // A packed sensor supplies 40 samples, and the rest of its 50 bytes is zero. A plain copy of
    // the ramp would have 49 here and 50 in the next byte.
    EXPECT_EQ(bytes[49], 0);
    EXPECT_EQ(bytes, noteDataFileBytes(set.records[0]));
    EXPECT_EQ(prompts.calls[3].kind, "message");
    EXPECT_EQ(prompts.calls[3].icon, Icon::Warning);
    EXPECT_EQ(prompts.calls[3].text.rfind("Error creating and saving note data file: \r\nNumber: ", 0), 0u);
}

} // namespace
} // namespace cw
