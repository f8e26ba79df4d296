// The validator history window on a library made by importing three raw record files of one validator:
// the picker, the visits table and its counts, the reject-rate and gain charts, "Open records" and the way
// back from a log results window; a library that cannot be opened, is turned off or is empty is told in
// the window.
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "reports/views/frm_validator_history.h"

#include "card_maker.h"
#include "reports/calibration_series.h"
#include "reports/log_record.h"
#include "reports/raw_record_file.h"
#include "reports/views/frm_log_results.h"
#include "station/library_intake.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QPushButton>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = cardmaker::Bytes;
using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr int kRejectType = 0; // decoded type name "REJECT"

// What one visit should show, worked out from the raw blocks during the import and compared later
// with the table and the charts.
struct Visit {
    std::size_t records = 0;
    std::int64_t credits = 0;
    std::int64_t rejects = 0;
    double gain = 0;
};

// Finds a line by its legend name. The result is null when the chart is absent, no series has that
// name or the match is not a line series, so callers assert on it before reading points.
QLineSeries* series(QWidget* window, const char* chart, const QString& name)
{
    auto* view = window->findChild<QChartView*>(chart);
    if (view == nullptr)
        return nullptr;
    for (QAbstractSeries* s : view->chart()->series())
        if (s->name() == name)
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

// Visit k holds the first 10 + 10k records of a card, stripped of their sensor areas, and a record with
// notes whose first primary sensor has a gain of that visit's own, stamped 5000 later per visit. The files
// are imported last visit first, each stamped with its visit's day, so only the library puts them in order.
class ValidatorHistory : public ::testing::Test {
protected:
    // Builds the three files and the expected visits side by side. A failed ASSERT here keeps the
    // test body from running, so the tests can rely on three imported visits.
    void SetUp() override
    {
        ::setenv("CARDWRIGHT_LIBRARY", (dir.path() / "library").c_str(), 1);
        // Asked for after the variable is set, and the same folder is passed to each import below,
        // so the windows open the library that the files went into.
        location = *libraryLocation(dir.path());
        const Bytes card = cardmaker::MakeLogCard({60, 0, 8190, 1});
        std::vector<Bytes> plain;
        Bytes noteRecord;
        // Block 0 is the card's header, so records start at offset 1024 and block i spans i * 1024
        // up to (i + 1) * 1024.
        for (std::size_t i = 1; i <= 60; ++i) {
            Bytes b(card.begin() + static_cast<long>(i * 1024), card.begin() + static_cast<long>((i + 1) * 1024));
            if (b[8] == 0xFF)
                continue;
            // The first block that plots calibration and has primary sensors becomes the template
            // for every visit's note record and stays out of the plain ones. Later blocks like it
            // lose their sensor count and are kept as plain.
            if (noteRecord.empty() && plotsCalibration(b[84]) && b[86] > 0) {
                noteRecord = b;
                continue;
            }
            b[86] = 0; // no primary sensors: no sensor area, no point on the gain chart
            plain.push_back(b);
        }
        // The last visit takes 10 + 10 * 2 = 30 plain blocks. With fewer, the iterator range below
        // would run past the end of the vector.
        ASSERT_GE(plain.size(), 30u);
        ASSERT_FALSE(noteRecord.empty());
        // The serial number is stored high byte first, unlike the time in bytes 0 to 3, which is
        // written back low byte first further down.
        serial = std::uint32_t(noteRecord[4]) << 24 | std::uint32_t(noteRecord[5]) << 16 |
                 std::uint32_t(noteRecord[6]) << 8 | noteRecord[7];
        const std::uint32_t baseTime = cardmaker::RecordTimeIndex(noteRecord.data());
        // Deliberately neither rising nor falling, so gain points drawn in the wrong visit order
        // cannot match the expected values.
        const std::uint8_t settings[] = {40, 10, 25};

        for (int k = 2; k >= 0; --k) {
            std::vector<Bytes> blocks(plain.begin(), plain.begin() + 10 + 10 * k);
            Bytes note = noteRecord;
            // Visits 0, 1 and 2 get the template's time plus 5000, 10000 and 15000, which sets the
            // order of the points on the gain chart.
            const std::uint32_t time = baseTime + 5000u * static_cast<std::uint32_t>(k + 1);
            for (int b = 0; b < 4; ++b)
                note[b] = static_cast<std::uint8_t>(time >> (8 * b));
            note[88] = settings[k];
            note[89] = 0;
            blocks.push_back(note);

            Visit visit;
            Bytes records;
            LogRecordSet decoded;
            for (const Bytes& block : blocks) {
                records.insert(records.end(), block.begin(), block.end());
                LogRecord r;
                decodeLogRecord(block, r, decoded);
                // Each comparison adds 1 or 0. Types 254 and 255 both count as credits, and
                // records of other types, apart from rejects, enter neither sum.
                visit.credits += r.recordType == 254 || r.recordType == 255;
                visit.rejects += r.recordType == kRejectType;
            }
            // The note record is included, so the visits hold 11, 21 and 31 records.
            visit.records = blocks.size();
            visit.gain = sensorGain(settings[k], 0);
            // The loop runs from visit 2 down to 0, so inserting at the front leaves visits[k]
            // describing visit k.
            visits.insert(visits.begin(), visit);

            // The header comes from a card made for this visit's record count and is cut to its
            // first block. The records themselves are the ones gathered above.
            Bytes header = cardmaker::MakeLogCard({static_cast<int>(visit.records), 0, 8190, 1});
            header.resize(1024);
            const fs::path file = dir.path() / ("visit" + std::to_string(k) + ".nrc");
            const std::vector<std::uint8_t> bytes = rawRecordFileBytes(header, records);
            // The unnamed stream is closed at the end of this statement, so the write time set
            // next is not overwritten by a late flush and the import reads a complete file.
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            // Visit 0 is dated 72 hours back, visit 1 48 and visit 2 24.
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * (3 - k)));
            const LibraryIntake intake = addFileToLibrary(file, dir.path());
            ASSERT_EQ(intake.outcome, LibraryIntake::Outcome::Added) << intake.reason;
        }
        std::int64_t rejects = 0;
        for (const Visit& v : visits)
            rejects += v.rejects;
        // Without any reject the count and rate comparisons would pass on zeros alone.
        ASSERT_GT(rejects, 0) << "the card gives the visits no rejects to count";
    }

    // Runs even when SetUp() stopped early, so the variable does not leak into later tests of the
    // same process.
    void TearDown() override { ::unsetenv("CARDWRIGHT_LIBRARY"); }

    test::TempFolder dir;
    ScriptedPrompts prompts;
    std::string location;
    std::uint32_t serial = 0;
    std::vector<Visit> visits; // in time order
};

TEST_F(ValidatorHistory, ShowsEachVisitWithItsCountsAndBothCharts)
{
    frmValidatorHistory window(location, prompts, serial);
    window.show();
    EXPECT_THAT(window.statusText().toStdString(), HasSubstr(location));
    auto* picker = window.findChild<QComboBox*>("cboValidator");
    // Three files from one validator must merge into a single entry.
    ASSERT_EQ(picker->count(), 1);
    EXPECT_THAT(picker->currentText().toStdString(), HasSubstr(std::to_string(serial)));
    ASSERT_EQ(window.selectedSerial(), serial);

    auto* table = window.findChild<QTreeWidget*>("lvVisits");
    ASSERT_EQ(table->topLevelItemCount(), 3);
    QLineSeries* rates = series(&window, "chtRejectRate", "Reject rate");
    ASSERT_NE(rates, nullptr);
    ASSERT_EQ(rates->count(), 3);
    for (int k = 0; k < 3; ++k) {
        const Visit& v = visits[static_cast<std::size_t>(k)];
        const QTreeWidgetItem* row = table->topLevelItem(k);
        EXPECT_EQ(row->text(2).toULongLong(), v.records) << "visit " << k;
        EXPECT_EQ(row->text(3).toLongLong(), v.credits) << "visit " << k;
        EXPECT_EQ(row->text(4).toLongLong(), v.rejects) << "visit " << k;
        EXPECT_THAT(row->text(7).toStdString(), EndsWith("visit" + std::to_string(k) + ".nrc"));
        // Rejects as a percentage of credits plus rejects, not of all records: 8 credits and 2
        // rejects give 20. A visit with neither counts as 0 instead of dividing by zero.
        const double rate = v.credits + v.rejects == 0 ? 0.0 : 100.0 * double(v.rejects) / double(v.credits + v.rejects);
        EXPECT_NEAR(rates->at(k).y(), rate, 1e-9) << "visit " << k;
        // The horizontal axis numbers the visits from 1, while rows and points are indexed from 0.
        EXPECT_EQ(rates->at(k).x(), k + 1);
    }

    auto* sensors = window.findChild<QComboBox*>("cboSensor");
    ASSERT_GT(sensors->count(), 0);
    EXPECT_EQ(sensors->currentIndex(), 0);
    QLineSeries* gain = series(&window, "chtGain", "Gain");
    ASSERT_NE(gain, nullptr);
    // One point per visit, as the note record is the one block in each file that still has primary
    // sensors.
    ASSERT_EQ(gain->count(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(gain->at(k).y(), visits[static_cast<std::size_t>(k)].gain) << "point " << k;
    EXPECT_LT(gain->at(0).x(), gain->at(1).x());
    EXPECT_LT(gain->at(1).x(), gain->at(2).x());
    ASSERT_NE(series(&window, "chtGain", "Path Target"), nullptr);
    EXPECT_EQ(series(&window, "chtGain", "Path Target")->count(), 3);

    // The same from a library the caller opened.
    frmValidatorHistory shared(std::shared_ptr<library::Library>(library::openLibrary(location)), prompts, serial);
    EXPECT_EQ(shared.selectedSerial(), serial);
    EXPECT_EQ(shared.visits().size(), 3u);
}

TEST_F(ValidatorHistory, OpenRecordsShowsTheVisitsRecordsAndTheLogWindowLeadsBack)
{
    frmValidatorHistory window(location, prompts);
    window.show();
    auto* table = window.findChild<QTreeWidget*>("lvVisits");
    ASSERT_EQ(table->topLevelItemCount(), 3);
    // The middle visit has neighbours on both sides, so records taken from the wrong visit or from
    // several would show in the count of 21.
    table->setCurrentItem(table->topLevelItem(1));
    frmLogResults* results = window.openRecords();
    ASSERT_NE(results, nullptr) << window.statusText().toStdString();
    const LogRecordSet& set = results->recordSet();
    ASSERT_EQ(set.records.size(), visits[1].records);
    EXPECT_EQ(set.serialNumbers, std::vector<std::uint32_t>{serial});
    for (std::size_t k = 1; k < set.records.size(); ++k)
        EXPECT_LE(set.records[k - 1].timeIndex, set.records[k].timeIndex) << "record " << k;
    // The note record carries the visit's late time stamp and is expected last once the records
    // are sorted. at(0) throws if its sensors were lost.
    EXPECT_DOUBLE_EQ(set.records.back().primarySensors.at(0).gain, visits[1].gain);
    EXPECT_TRUE(results->isVisible());

    // The log window was handed records, so it is told the library before its history button is
    // clicked.
    results->setLibraryLocation(location);
    results->findChild<QPushButton*>("bttnValidatorHistory")->click();
    // The history window is looked up among the log window's children, so it has to be created
    // with that window as its parent.
    auto* back = results->findChild<frmValidatorHistory*>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->selectedSerial(), serial);
    EXPECT_EQ(back->visits().size(), 3u);
}

TEST(ValidatorHistoryErrors, ALibraryThatCannotBeReadIsToldInTheWindow)
{
    test::TempFolder dir;
    ScriptedPrompts prompts;
    std::ofstream(dir.path() / "plain-file") << "not a folder";
    fs::create_directories(dir.path() / "empty");
    struct Case {
        std::optional<std::string> location;
        const char* says;
    };
    // In order: a file where a folder is expected, no location at all, and a folder that exists
    // but has nothing in it.
    const Case cases[] = {
        {(dir.path() / "plain-file").string(), "The record library could not be opened: "},
        {std::nullopt, "turned off"},
        {(dir.path() / "empty").string(), "holds no validators yet"},
    };
    for (const Case& c : cases) {
        // Serial 7 is in none of these places; asking for it must still leave the picker and table
        // empty.
        frmValidatorHistory window(c.location, prompts, 7);
        window.show();
        EXPECT_THAT(window.statusText().toStdString(), HasSubstr(c.says));
        EXPECT_EQ(window.findChild<QComboBox*>("cboValidator")->count(), 0);
        EXPECT_EQ(window.findChild<QTreeWidget*>("lvVisits")->topLevelItemCount(), 0);
        EXPECT_FALSE(window.findChild<QPushButton*>("bttnOpenRecords")->isEnabled());
        EXPECT_EQ(window.openRecords(), nullptr);
    }
    // The error is the library's own, not just a heading.
    frmValidatorHistory broken(std::optional<std::string>((dir.path() / "plain-file").string()), prompts);
    // The text has to run more than five characters past the heading, so a bare heading or one
    // with a stray space fails.
    EXPECT_GT(broken.statusText().size(), QString("The record library could not be opened: ").size() + 5);
    EXPECT_TRUE(prompts.calls.empty()) << "errors go into the window, not into message boxes";
}

} // namespace
} // namespace cw
