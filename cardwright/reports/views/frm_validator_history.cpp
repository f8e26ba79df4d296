/*
 * Shows one validator's past visits from the record library: a table, the reject rate per visit,
 * and one sensor's gain and path readings over time. Both constructors call build and, once they
 * have a library, loadValidators. Picking a validator runs showValidator, which refills table,
 * reject chart and sensor box and ends in showSensor, which redraws the gain chart. Rows of
 * picker_ match validators_ by position. library_ can be null; then validators_ is empty,
 * selectedSerial returns nothing, and the show methods and openRecords leave the library alone.
 */
#include "reports/views/frm_validator_history.h"

#include "reports/log_record.h"
#include "reports/views/frm_log_results.h"
#include "reports/views/report_widgets.h"
#include "ui/anchors.h"
#include "ui/window_place.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

// Window and control places in twips.
constexpr int kWidth = 17000;
constexpr int kHeight = 9600;
constexpr int kChartTop = 3720;
constexpr int kChartHeight = 5220;
constexpr int kHalf = 8320;

// The table takes 40 % of any growth in height, the charts the rest.
constexpr ui::Anchor kTableAnchor{0, 0, 1, 0.4};
constexpr ui::Anchor kLeftChart{0, 0.4, 0.5, 1};
constexpr ui::Anchor kRightChart{0.5, 0.4, 1, 1};
// Left and right edges move by the same share, as do top and bottom, so the sensor label and box
// travel with the right chart's corner without changing size.
constexpr ui::Anchor kOverRightChart{0.5, 0.4, 0.5, 0.4};

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString percent(double fraction)
{
    return QString::number(fraction * 100.0, 'f', 1) + QStringLiteral(" %");
}

// Joins the counts as name (count); a reason with an empty name, seen twice, reads ? (2).
QString reasons(const std::vector<library::Count>& counts)
{
    QStringList parts;
    for (const library::Count& c : counts)
        parts << QStringLiteral("%1 (%2)").arg(text(c.name.empty() ? std::string("?") : c.name)).arg(c.count);
    return parts.join(QStringLiteral(", "));
}

QValueAxis* axis(QChart* chart, const QString& title, double low, double high, Qt::Alignment side, const char* format)
{
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setRange(low, high);
    a->setLabelFormat(QString::fromLatin1(format));
    chart->addAxis(a, side);
    return a;
}

QLineSeries* line(QChart* chart, const QString& name, const QColor& colour, std::initializer_list<QValueAxis*> axes,
                  Qt::PenStyle style = Qt::SolidLine)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(1.5);
    pen.setStyle(style);
    series->setPen(pen);
    series->setPointsVisible(style == Qt::SolidLine);
    // The series has to be in the chart before axes can be attached, and the axes must already
    // belong to the same chart, as those made by axis() do.
    chart->addSeries(series);
    for (QValueAxis* a : axes)
        series->attachAxis(a);
    return series;
}

QChart* newChart(QChartView* view, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    // setChart gives the view the new chart but leaves the old one to the caller, so it is fetched
    // first and deleted after the swap. Its series and axes go with it, so no pointer to them may
    // be kept between redraws.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
    return chart;
}

// The x range of points from first to last, with room either side but none below 0 (time indexes count
// up from 0).
std::pair<double, double> padded(double first, double last)
{
    // Five percent of the span, but at least 1, so that a single point still gets a range: 7 to 7
    // becomes 6 to 8, and 200 to 300 becomes 195 to 305.
    const double room = std::max(1.0, (last - first) * 0.05);
    return {std::max(0.0, first - room), last + room};
}

QString summaryText(const library::ValidatorSummary& v)
{
    // The three texts go into one arg call, which replaces them in a single pass, so a % sign in a
    // firmware name is not taken for a place marker.
    return QStringLiteral("%1 \u2014 firmware %2, dataset %3, last seen %4")
        .arg(v.serial)
        .arg(text(v.firmware).trimmed(), text(v.dataset).trimmed(), text(v.lastSeen));
}

} // namespace

frmValidatorHistory::frmValidatorHistory(const std::optional<std::string>& location, Prompts& prompts,
                                         std::optional<std::uint32_t> serial, QWidget* parent)
    : QDialog(parent)
    , prompts_(prompts)
    , location_(location)
{
    build();
    if (!location) {
        status_->setText(QStringLiteral("The record library is turned off (CARDWRIGHT_LIBRARY=off)."));
        return;
    }
    // A library that cannot be opened leaves an empty window with the reason in the status line.
    try {
        library_ = library::openLibrary(*location);
    } catch (const std::exception& e) {
        fail("could not be opened", e);
        return;
    }
    loadValidators(serial);
}

// Takes a library that is already open, or none. location_ is read through library_ because the
// parameter has been moved from by then, which requires library_ to be declared before location_.
frmValidatorHistory::frmValidatorHistory(std::shared_ptr<library::Library> library, Prompts& prompts,
                                         std::optional<std::uint32_t> serial, QWidget* parent)
    : QDialog(parent)
    , library_(std::move(library))
    , prompts_(prompts)
    , location_(library_ ? std::optional<std::string>(library_->location()) : std::nullopt)
{
    build();
    if (library_)
        loadValidators(serial);
    else
        status_->setText(QStringLiteral("No record library is open."));
}

// Runs before any data is loaded, because the later methods use the status line, table, charts and
// both boxes without checking that they exist.
void frmValidatorHistory::build()
{
    setObjectName(QStringLiteral("frmValidatorHistory"));
    ui::makeReportDialog(this, QStringLiteral("Validator history"), kWidth, kHeight);
    ui::Anchors& follow = ui::anchors(this);

    auto* pickerLabel = new QLabel(QStringLiteral("&Validator:"), this);
    ui::placeTwips(pickerLabel, 120, 150, 1000, 300);
    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("cboValidator"));
    pickerLabel->setBuddy(picker_);
    ui::placeTwips(picker_, 1140, 120, 9000, 345);
    connect(picker_, &QComboBox::currentIndexChanged, this, &frmValidatorHistory::showValidator);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::placeTwips(status_, 10320, 60, kWidth - 10440, 480);
    follow.add(status_, {0, 0, 1, 0});

    table_ = ui::addReportList(this, "lvVisits",
                               {{"Time", 2600},
                                {"Kind", 1100},
                                {"Records", 1000, Qt::AlignRight},
                                {"Credits", 1000, Qt::AlignRight},
                                {"Rejects", 1000, Qt::AlignRight},
                                {"Reject rate", 1300, Qt::AlignRight},
                                {"Top reject reasons", 5400},
                                {"File", 3000}});
    table_->setAllColumnsShowFocus(true);
    ui::placeTwips(table_, 120, 600, kWidth - 240, 3000);
    follow.add(table_, kTableAnchor);
    connect(table_, &QTreeWidget::itemDoubleClicked, this, [this] { openRecords(); });

    rejectChart_ = new QChartView(this);
    rejectChart_->setObjectName(QStringLiteral("chtRejectRate"));
    rejectChart_->setRenderHint(QPainter::Antialiasing);
    ui::placeTwips(rejectChart_, 120, kChartTop, kHalf, kChartHeight);
    follow.add(rejectChart_, kLeftChart);

    auto* sensorLabel = new QLabel(QStringLiteral("&Sensor:"), this);
    ui::placeTwips(sensorLabel, kHalf + 360, kChartTop + 30, 900, 300);
    follow.add(sensorLabel, kOverRightChart);
    sensors_ = new QComboBox(this);
    sensors_->setObjectName(QStringLiteral("cboSensor"));
    sensorLabel->setBuddy(sensors_);
    ui::placeTwips(sensors_, kHalf + 1260, kChartTop, 4000, 345);
    follow.add(sensors_, kOverRightChart);
    connect(sensors_, &QComboBox::currentIndexChanged, this, &frmValidatorHistory::showSensor);

    gainChart_ = new QChartView(this);
    gainChart_->setObjectName(QStringLiteral("chtGain"));
    gainChart_->setRenderHint(QPainter::Antialiasing);
    ui::placeTwips(gainChart_, kHalf + 360, kChartTop + 420, kWidth - kHalf - 480, kChartHeight - 420);
    follow.add(gainChart_, kRightChart);

    const int y = kChartTop + kChartHeight + 120;
    openButton_ = ui::addButton(this, "bttnOpenRecords", QStringLiteral("&Open records"), 120, y, 2052, 372);
    follow.add(openButton_, ui::kBottom);
    connect(openButton_, &QPushButton::clicked, this, [this] { openRecords(); });
    QPushButton* exit = ui::addButton(this, "bttnExit", QStringLiteral("E&xit"), kWidth - 2172, y, 2052, 372);
    follow.add(exit, ui::kBottomRight);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    openButton_->setEnabled(false);
}

void frmValidatorHistory::fail(const std::string& what, const std::exception& error)
{
    status_->setText(QStringLiteral("The record library %1: %2").arg(text(what), text(error.what())));
}

// Fills the picker and shows the validator asked for, or the first one if serial is missing or
// unknown. It appends to picker_ without clearing it, so it is made for a single call.
void frmValidatorHistory::loadValidators(std::optional<std::uint32_t> serial)
{
    try {
        validators_ = library_->validators();
    } catch (const std::exception& e) {
        fail("could not be read", e);
        return;
    }
    const QString where = QStringLiteral("Library: %1").arg(text(library_->location()));
    if (validators_.empty()) {
        status_->setText(QStringLiteral("The record library holds no validators yet. ") + where);
        showValidator(); // empty table and charts
        return;
    }
    status_->setText(where);
    {
        // The first item added to an empty box becomes current and would signal showValidator at
        // once, before the wanted validator is chosen.
        const QSignalBlocker quiet(picker_);
        for (const library::ValidatorSummary& v : validators_)
            picker_->addItem(summaryText(v), QVariant::fromValue(static_cast<qulonglong>(v.serial)));
    }
    if (!serial || !selectValidator(*serial))
        showValidator();
}

std::optional<std::uint32_t> frmValidatorHistory::selectedSerial() const
{
    const int index = picker_->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= validators_.size())
        return std::nullopt;
    return validators_[static_cast<std::size_t>(index)].serial;
}

bool frmValidatorHistory::selectValidator(std::uint32_t serial)
{
    for (std::size_t k = 0; k < validators_.size(); ++k)
        if (validators_[k].serial == serial) {
            // setCurrentIndex signals only a change, so a validator that is already current, as
            // the first one is after loading, has to be shown by a direct call.
            if (picker_->currentIndex() == static_cast<int>(k))
                showValidator();
            else
                picker_->setCurrentIndex(static_cast<int>(k));
            return true;
        }
    return false;
}

QString frmValidatorHistory::statusText() const
{
    return status_->text();
}

// Redraws what depends on the chosen validator. With none chosen, or after a failed read, it
// leaves an empty table and charts without points.
void frmValidatorHistory::showValidator()
{
    visits_.clear();
    sensorNames_.clear();
    table_->clear();
    const std::optional<std::uint32_t> serial = selectedSerial();
    setWindowTitle(serial ? QStringLiteral("Validator history \u2014 validator %1").arg(*serial)
                          : QStringLiteral("Validator history"));
    int primary = 0;
    if (serial) {
        try {
            visits_ = library_->history(*serial);
            sensorNames_ = library_->sensorNames(*serial, &primary);
        } catch (const std::exception& e) {
            fail("could not be read", e);
            // If history succeeds and sensorNames throws, the visits are dropped as well, so the
            // window does not show half a result.
            visits_.clear();
        }
    }

    // The table, and the reject rate of each visit at its row number.
    QChart* chart = newChart(rejectChart_, QStringLiteral("Reject rate per visit"));
    const double n = static_cast<double>(visits_.size());
    // Visits sit at whole numbers with half a step free at both ends: five visits span 0.5 to 5.5,
    // and none at all spans 0.5 to 1.5.
    QValueAxis* x = axis(chart, QStringLiteral("Visit (table row)"), 0.5, std::max(1.0, n) + 0.5, Qt::AlignBottom, "%d");
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(1);
    // Keeps to ten ticks at most, on whole rows: 25 visits give a step of 3, so 1, 4, 7 and on to
    // 25.
    x->setTickInterval(std::max(1.0, std::ceil(n / 10)));
    double top = 0;
    for (const library::HistoryLine& v : visits_)
        top = std::max(top, v.rejectRate * 100);
    // Leaves room above the highest rate, capped at 100: a top of 20 gives 24, one of 95 gives
    // 100. Without rejects the axis runs to 10, since 0 to 0 would be no range.
    QValueAxis* y = axis(chart, QStringLiteral("Reject rate (%)"), 0, top > 0 ? std::min(100.0, top * 1.15 + 1) : 10,
                         Qt::AlignLeft, "%.3g");
    y->applyNiceNumbers();
    QLineSeries* rates = line(chart, QStringLiteral("Reject rate"), QColor(0xc8, 0x3a, 0x2a), {x, y});
    int row = 1;
    for (const library::HistoryLine& v : visits_) {
        // The upload id is the row's key, by which openRecords later finds the stored records.
        ui::addReportRow(table_, QString::number(v.uploadId),
                         {text(v.time), text(v.kind), QString::number(v.records), QString::number(v.credits),
                          QString::number(v.rejects), percent(v.rejectRate), reasons(v.rejectReasons),
                          text(v.sourceFile)});
        rates->append(row++, v.rejectRate * 100);
    }
    ui::fitColumns(table_);
    if (table_->topLevelItemCount() > 0)
        table_->setCurrentItem(table_->topLevelItem(0));
    openButton_->setEnabled(!visits_.empty());

    // Clearing and refilling would signal showSensor along the way; blocked, the chart is drawn
    // once, by the call at the end. The choice falls back to the first sensor.
    const QSignalBlocker quiet(sensors_);
    sensors_->clear();
    for (std::size_t k = 0; k < sensorNames_.size(); ++k) {
        // Primary sensors come first in the list: with primary = 16, entries 0 to 15 are primary
        // and those from 16 on secondary.
        const bool secondary = static_cast<int>(k) >= primary;
        const QString kind = secondary ? QStringLiteral("secondary") : QStringLiteral("primary");
        const QString name = sensorNames_[k].empty() ? QStringLiteral("(no name)") : text(sensorNames_[k]);
        sensors_->addItem(QStringLiteral("%1 \u2014 %2").arg(name, kind));
    }
    showSensor();
}

// The chosen sensor's gain on its own axis at the right, path reading and target on the left; every point
// of the library, so the gain's drift from visit to visit shows in time order. The chart of one log card
// draws no limits, so the path target is the reference line here too.
void frmValidatorHistory::showSensor()
{
    const std::optional<std::uint32_t> serial = selectedSerial();
    const int entry = sensors_->currentIndex();
    library::CalibrationSeries series;
    if (serial && entry >= 0) {
        try {
            // The sensor is asked for by its position in the box, written as text: the third entry
            // asks for 2. A failed read leaves series empty, and the chart gets axes but no
            // points.
            series = library_->calibration(*serial, std::to_string(entry));
        } catch (const std::exception& e) {
            fail("could not be read", e);
        }
    }
    const QString title = series.points.empty()
                              ? QStringLiteral("Sensor gain across visits")
                              : QStringLiteral("%1 across visits").arg(series.sensorName.empty() ? sensors_->currentText() : text(series.sensorName));
    QChart* chart = newChart(gainChart_, title);
    // Without points, 0 to 1 is padded to an axis from 0 to 2. With points, front and back are
    // taken as the lowest and highest index, which relies on their time order.
    double first = 0, last = 1, maxGain = 0;
    if (!series.points.empty()) {
        first = series.points.front().timeIndex;
        last = series.points.back().timeIndex;
    }
    for (const library::CalibrationPoint& p : series.points)
        maxGain = std::max(maxGain, p.gain);
    const auto [low, high] = padded(first, last);
    QValueAxis* x = axis(chart, QStringLiteral("Time index"), low, high, Qt::AlignBottom, "%.0f");
    QValueAxis* readings = axis(chart, QStringLiteral("Path reading / target"), 0, 255, Qt::AlignLeft, "%d");
    // A highest gain of 3 gives a range up to 3.3; below about 1.8 the range stays at 2, so small
    // gains are not blown up.
    QValueAxis* gains = axis(chart, QStringLiteral("Gain"), 0, std::max(2.0, maxGain * 1.1), Qt::AlignRight, "%.3g");
    x->applyNiceNumbers();
    readings->setTickType(QValueAxis::TicksDynamic);
    readings->setTickAnchor(0);
    readings->setTickInterval(50);
    gains->applyNiceNumbers();
    // Two value axes share the plot; only the left one draws its grid, so two sets of lines don't
    // mix.
    gains->setGridLineVisible(false);
    QLineSeries* reading = line(chart, QStringLiteral("Path Reading"), QColor(0x1f, 0x5f, 0xbf), {x, readings});
    QLineSeries* target =
        line(chart, QStringLiteral("Path Target"), QColor(0x2e, 0x9a, 0x3c), {x, readings}, Qt::DashLine);
    QLineSeries* gain = line(chart, QStringLiteral("Gain"), QColor(0xc8, 0x3a, 0x2a), {x, gains});
    for (const library::CalibrationPoint& p : series.points) {
        reading->append(p.timeIndex, p.pathReading);
        target->append(p.timeIndex, p.pathTarget);
        gain->append(p.timeIndex, p.gain);
    }
}

// Returns the window it opened, or null if no visit is selected or the read fails. The window
// deletes itself on closing, so the pointer must not be used after that.
frmLogResults* frmValidatorHistory::openRecords()
{
    const std::optional<std::uint32_t> serial = selectedSerial();
    QTreeWidgetItem* item = table_->currentItem();
    if (!serial || item == nullptr)
        return nullptr;
    const std::int64_t uploadId = ui::rowKey(item).toLongLong();
    library::UploadBlocks stored;
    try {
        stored = library_->uploadBlocks(*serial, uploadId);
    } catch (const std::exception& e) {
        fail("could not be read", e);
        return nullptr;
    }
    // The records decoded as an import decodes them, under the sensor names of their upload (stored as
    // UTF-8, shown as card text again).
    LogRecordSet set;
    // Stored names beyond kSensorNameCount are dropped; places without a stored name keep what
    // LogRecordSet starts with.
    for (std::size_t k = 0; k < stored.sensorNames.size() && k < kSensorNameCount; ++k)
        set.sensorNames[k] = QString::fromStdString(stored.sensorNames[k]).toLatin1().toStdString();
    // Sized in full before decoding, so no record moves while decodeLogRecord gets both a record
    // and the set that holds it. The summary follows once all records are in.
    set.records.resize(stored.blocks.size());
    for (std::size_t k = 0; k < stored.blocks.size(); ++k)
        decodeLogRecord(stored.blocks[k], set.records[k], set);
    rebuildLogSummary(set);

    // Shown with show, not exec, so the history stays usable and several visits can be open
    // together. As a child of this dialog, a window still open is destroyed with it.
    auto* results = new frmLogResults(std::move(set), prompts_, {}, this);
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->setLibraryLocation(location_);
    results->setWindowTitle(results->windowTitle() + QStringLiteral(" \u2014 visit of %1").arg(item->text(0)));
    ui::placeBeside(results, this);
    results->show();
    return results;
}

} // namespace cw
