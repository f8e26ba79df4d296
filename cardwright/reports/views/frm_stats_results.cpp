/*
 * Shows one statistics record as an item list on the left and a grid of twin gauges on the right,
 * and writes the same record to a CSV or JSON file. The constructor copies the selected record
 * into record_ and builds both halves from that copy, so later changes to the caller's set don't
 * reach the window. Both export buttons lead to exportAs, which renders record_ anew for each
 * file. The CSV text is derived from the JSON text, so the two carry the same fields.
 */
#include "reports/views/frm_stats_results.h"

#include "base/file_bytes.h"
#include "reports/log_csv.h"
#include "reports/stats_results.h"
#include "base/titles.h"
#include "reports/views/report_widgets.h"
#include "ui/anchors.h"
#include "reports/views/twin_gauge.h"
#include "ui/twips.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <span>
#include <utility>

namespace cw {

namespace {

constexpr int kDesignedGauges = 36;
constexpr int kGaugesPerRow = 6;
// Places and sizes in twips. The steps exceed the gauge size by 108 both ways, which is the gap
// between neighbours: 1320 - 1212 and 1560 - 1452.
constexpr int kGaugeAreaTop = 360;
constexpr int kGaugeLeft = 120;
constexpr int kGaugeWidth = 1212;
constexpr int kGaugeHeight = 1452;
constexpr int kGaugeStepX = 1320;
constexpr int kGaugeStepY = 1560;

QLabel* addTitle(QWidget* parent, const char* text, int x, int y)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->move(ui::twips(x), ui::twips(y));
    return label;
}

// Falls back to a default-constructed record when the selection is negative or past the end, so
// the window opens even with an empty set. The reference points into the caller's set or at the
// static object; the constructor copies from it at once.
const StatsRecord& shownRecord(const StatsRecordSet& stats)
{
    static const StatsRecord none;
    const int i = stats.selectedStatsRecord;
    return i >= 0 && static_cast<std::size_t>(i) < stats.statsRecords.size()
               ? stats.statsRecords[static_cast<std::size_t>(i)]
               : none;
}

// One CSV line per value of the document, named by its path.
void flatten(const QJsonValue& value, const std::string& name, std::string& out)
{
    // Objects and arrays write no line themselves, they only lengthen the path, so an empty one
    // leaves no trace in the CSV.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            flatten(it.value(), (name.empty() ? "" : name + ".") + it.key().toStdString(), out);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            flatten(array[i], name + "." + std::to_string(i), out);
    } else {
        // Twelve significant digits write any 32-bit counter in full and without an exponent:
        // 4294967295 has ten.
        const std::string text = value.isString() ? value.toString().toStdString()
                                                  : QString::number(value.toDouble(), 'g', 12).toStdString();
        out += csvField(name) + "," + csvField(text) + "\r\n";
    }
}

} // namespace

frmStatsResults::frmStatsResults(const StatsRecordSet& stats,
                                 const std::array<std::string, kSensorNameCount>& sensorNames, QWidget* parent,
                                 Prompts* prompts)
    : QDialog(parent)
    , record_(shownRecord(stats))
    , prompts_(prompts)
{
    setObjectName(QStringLiteral("frmStatsResults"));
    ui::makeReportDialog(this, QStringLiteral("Card Record results for ") + QString::number(record_.serialNumber),
                         15120, 9810);
    fillList(record_);
    setUpGauges(record_, sensorNames);
}

std::string frmStatsResults::jsonText(const StatsRecord& record)
{
    // Wraps the record in a set of its own, so the text has the layout of a full set with one
    // entry in statsRecords; csvText reads it back at index 0.
    StatsRecordSet one;
    one.statsRecords = {record};
    return statsRecordSetToJson(one);
}

// The keys of a JSON object come back sorted; the fields keep the order the record gives them.
std::string frmStatsResults::csvText(const StatsRecord& record)
{
    const std::string json = jsonText(record);
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonObject fields = document.value(QStringLiteral("statsRecords")).toArray().at(0).toObject();
    std::string out = "field,value\r\n";
    std::vector<std::pair<std::size_t, QString>> ordered;
    // Each key is paired with the offset at which it first appears as "key": in the JSON text;
    // sorting the pairs by offset brings back the written order.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        ordered.emplace_back(json.find("\"" + it.key().toStdString() + "\":"), it.key());
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [at, key] : ordered)
        flatten(fields.value(key), key.toStdString(), out);
    return out;
}

// Reached only from the export buttons, which fillList makes only with prompts, so prompts_ is
// used without a check. Without a chosen path nothing is written, and only a failed write is
// reported.
void frmStatsResults::exportAs(bool json)
{
    const auto path = json ? prompts_->saveFile("Save Statistics as JSON file", "Statistics JSON *.json|*.json", "", "")
                           : prompts_->saveFile("Save Statistics as CSV file", "Statistics CSV *.csv|*.csv", "", "");
    if (!path)
        return;
    const std::string text = json ? jsonText(record_) : csvText(record_);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_->message(fileErrorText(json ? "Error creating and saving json file: " : "Error creating and saving csv file: ",
                                        error),
                          productTitle, Icon::Warning);
}

void frmStatsResults::fillList(const StatsRecord& record)
{
    QGroupBox* frame = ui::addFrame(this, QString(), 120, 0, 6732, 8172);
    ui::anchors(this).add(frame, ui::kGrowDown);
    addTitle(frame, "Validator Statistics", 2280, 120);
    QTreeWidget* list = ui::addReportList(frame, "lv1", {{"Item", 2500}, {"Value", 2500}});
    ui::placeTwips(list, 240, 360, 6132, 6852);
    ui::fillReportList(list, statsResultRows(record));
    ui::fitColumns(list);
    ui::anchors(frame).add(list, ui::kGrowDown);
    QPushButton* exit = ui::addButton(frame, "bttnExit", QStringLiteral("E&xit"), 4920, 7440, 1452, 492);
    ui::anchors(frame).add(exit, ui::kBottom);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    // The exports need prompts to ask for a file name; without them the frame keeps the Exit
    // button alone.
    if (prompts_ == nullptr)
        return;
    QPushButton* csv = ui::addButton(frame, "bttnExportCSV", QStringLiteral("Export C&SV"), 240, 7440, 1452, 492);
    QPushButton* json = ui::addButton(frame, "bttnExportJSON", QStringLiteral("Export &JSON"), 1800, 7440, 1452, 492);
    ui::anchors(frame).add(csv, ui::kBottom);
    ui::anchors(frame).add(json, ui::kBottom);
    connect(csv, &QPushButton::clicked, this, [this] { exportAs(false); });
    connect(json, &QPushButton::clicked, this, [this] { exportAs(true); });
}

// Six gauges a row. The area scrolls when a record has more sensors than the 36 places the window was
// designed for, so no sensor goes unseen.
void frmStatsResults::setUpGauges(const StatsRecord& record,
                                  const std::array<std::string, kSensorNameCount>& sensorNames)
{
    QGroupBox* frame = ui::addFrame(this, QString(), 6960, 0, 8052, 9732);
    ui::anchors(this).add(frame, ui::kGrow);
    addTitle(frame, "Sensor Performance", 3000, 120);
    auto* scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // A little short of the frame on the right and at the bottom, so its border stays in sight.
    ui::placeTwips(scroll, 0, kGaugeAreaTop, 8052 - 30, 9732 - kGaugeAreaTop - 30);
    ui::anchors(frame).add(scroll, ui::kGrow);
    auto* area = new QWidget;
    area->setAutoFillBackground(false);

    const std::vector<SensorGauge> sensors = sensorGauges(record, sensorNames);
    // At least 36 gauges are made, and more if the record has more sensors, so gauges_[k] exists
    // for each sensor in the loop below. Gauges without a sensor stay hidden.
    const int count = std::max(kDesignedGauges, static_cast<int>(sensors.size()));
    for (int k = 0; k < count; ++k)
        addGauge(area);
    for (std::size_t k = 0; k < sensors.size(); ++k) {
        ui::TwinGauge* gauge = gauges_[k];
        gauge->show();
        // The figures stand beside the bars, so a value can be read, not only guessed from a colour.
        gauge->setLeftGaugeValue(sensors[k].gainRatio);
        gauge->setLeftCaption(QStringLiteral("G ") + QString::fromStdString(gaugeFigure(sensors[k].gainRatio)));
        gauge->setRightGaugeValue(sensors[k].pathRatio);
        gauge->setRightCaption(QStringLiteral("P ") + QString::fromStdString(gaugeFigure(sensors[k].pathRatio)));
        gauge->setCaption(ui::cardText(sensors[k].caption));
        gauge->setToolTip(ui::cardText(sensors[k].caption) + QStringLiteral("\n") +
                          QString::fromStdString(gaugeToolTip(sensors[k])));
    }
    // Rounds up to whole rows: 36 gauges give 6, 37 give 7. At the designed size six rows take
    // 1560 * 5 + 1452 = 9252 twips and fit the scroll area's 9342; a seventh makes 10812, and the
    // vertical bar appears.
    const int rows = (count + kGaugesPerRow - 1) / kGaugesPerRow;
    area->resize(ui::twips(kGaugeLeft + kGaugeStepX * (kGaugesPerRow - 1) + kGaugeWidth),
                 ui::twips(kGaugeStepY * (rows - 1) + kGaugeHeight));
    // From here the scroll area owns area and, through it, the gauges; gauges_ holds plain
    // pointers that must not be deleted.
    scroll->setWidget(area);
}

ui::TwinGauge* frmStatsResults::addGauge(QWidget* area)
{
    // The number of gauges made so far fixes both name and place: k = 7 becomes tg1_7 in column 1,
    // row 1, at x = 1440 and y = 1560.
    const int k = static_cast<int>(gauges_.size());
    auto* gauge = new ui::TwinGauge(area);
    gauge->setObjectName(QStringLiteral("tg1_%1").arg(k));
    ui::placeTwips(gauge, kGaugeLeft + kGaugeStepX * (k % kGaugesPerRow), kGaugeStepY * (k / kGaugesPerRow),
                   kGaugeWidth, kGaugeHeight);
    // Hidden explicitly, so that showing the window does not reveal it; setUpGauges shows those
    // that have a sensor.
    gauge->hide();
    gauges_.push_back(gauge);
    return gauge;
}

} // namespace cw
