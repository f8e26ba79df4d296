/*
 * Draws the calibration chart of one sensor at a time over the records of one record group.
 * SetDisplayMode collects those records; setSensorList then fills the list and draws its first
 * entry, so the records must be there before it runs. Later row changes come to drawSensor, which
 * stores its result in chart_. The message for a clicked point and both exports read chart_, so
 * they work on the sensor drawn last.
 */
#include "reports/views/frm_graph_data.h"

#include "base/file_bytes.h"
#include "reports/views/calibration_chart.h"
#include "reports/views/report_widgets.h"
#include "base/titles.h"
#include "ui/anchors.h"

#include <QChartView>
#include <QListWidget>

#include <span>

namespace cw {

frmGraphData::frmGraphData(const LogRecordSet& set, Prompts& prompts, QWidget* parent)
    : QDialog(parent)
    , set_(set)
    , prompts_(prompts)
    , list_(new QListWidget)
    , view_(new QChartView)
{
    setObjectName(QStringLiteral("frmGraphData"));
    ui::makeReportDialog(this, QStringLiteral("Sensor calibration Data"), 15300, 7770);

    QGroupBox* frame = ui::addFrame(this, QString(), 120, 0, 3252, 7692);
    ui::anchors(this).add(frame, ui::kGrowDown);
    ui::Anchors& inFrame = ui::anchors(frame);
    list_->setParent(frame);
    list_->setObjectName(QStringLiteral("List1"));
    ui::placeTwips(list_, 120, 240, 2892, 6885);
    inFrame.add(list_, ui::kGrowDown);
    connect(list_, &QListWidget::currentRowChanged, this, &frmGraphData::drawSensor);
    QPushButton* png = ui::addButton(frame, "bttnSavePng", QStringLiteral("Save as &PNG"), 120, 7200, 1392, 372);
    QPushButton* csv = ui::addButton(frame, "bttnSaveCsv", QStringLiteral("Save as C&SV"), 1620, 7200, 1392, 372);
    inFrame.add(png, ui::kBottom);
    inFrame.add(csv, ui::kBottom);
    connect(png, &QPushButton::clicked, this, &frmGraphData::savePng);
    connect(csv, &QPushButton::clicked, this, &frmGraphData::saveCsv);

    view_->setParent(this);
    view_->setObjectName(QStringLiteral("msc1"));
    view_->setRenderHint(QPainter::Antialiasing);
    ui::placeTwips(view_, 3480, 120, ui::kCalibrationChartWidth, ui::kCalibrationChartHeight);
    ui::anchors(this).add(view_, ui::kGrow);
}

void frmGraphData::SetDisplayMode(const std::string& group)
{
    group_ = group;
    // Nothing is redrawn here: chart_ keeps the earlier drawing until setSensorList or a change of
    // row draws again.
    plotted_ = plottedRecords(set_, group_);
}

void frmGraphData::setSensorList(const SensorList& sensors)
{
    sensors_ = sensors;
    // Blocked until the function returns, so neither clear() nor setCurrentRow(0) reaches
    // drawSensor; the explicit calls below draw once, from the finished list.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& name : sensors_.names)
        list_->addItem(ui::cardText(name));
    // Without sensors the chart still tells how many records the group plots.
    if (list_->count() == 0)
        drawSensor(-1);
    else {
        list_->setCurrentRow(0);
        drawSensor(0);
    }
}

void frmGraphData::drawSensor(int entry)
{
    // Testing for a negative entry first keeps -1, Qt's row when none is current, from being cast
    // to a huge index. With three names, entry 2 is listed, while 3 and -1 give an empty name and
    // entry -1.
    const bool listed = entry >= 0 && static_cast<std::size_t>(entry) < sensors_.names.size();
    chart_ = calibrationChart(plotted_, listed ? sensors_.names[static_cast<std::size_t>(entry)] : std::string(),
                              listed ? entry : -1, sensors_.primaryCount);
    // The handler reads chart_ when the click comes, so k must be an index into the chart drawn
    // last.
    ui::showCalibrationChart(view_, chart_, [this](std::size_t k) { showPoint(k); });
}

// A single click on or near a point tells which record it is.
void frmGraphData::showPoint(std::size_t k)
{
    const std::string text = calibrationPointText(chart_, k);
    if (!text.empty())
        prompts_.message(text, programTitle, Icon::None);
}

void frmGraphData::savePng()
{
    const auto path = prompts_.saveFile("Save Chart as PNG", "PNG image *.png|*.png", "", "");
    if (!path)
        return;
    const QByteArray png = ui::chartPng(view_, chart_);
    // The span only points into png, which has to live until the file is written.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(png.constData()), static_cast<std::size_t>(png.size()));
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_.message(fileErrorText("Error creating and saving png file: ", error), productTitle, Icon::Warning);
}

void frmGraphData::saveCsv()
{
    const auto path = prompts_.saveFile("Save Chart Data as CSV file", "Chart CSV *.csv|*.csv", "", "");
    if (!path)
        return;
    // The rows come from chart_, so the file covers the drawn sensor only, not the whole list.
    const std::string text = calibrationCsvText(chart_);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_.message(fileErrorText("Error creating and saving csv file: ", error), productTitle, Icon::Warning);
}

} // namespace cw
