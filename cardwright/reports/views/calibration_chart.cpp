#include "reports/views/calibration_chart.h"
#include "reports/views/calibration_png.h"

#include "reports/file_bytes.h"
#include "ui/twips.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPixmap>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>

namespace cw::ui {

namespace {

// The smallest 1, 2 or 5 times a power of ten that splits span into at most `parts` steps.
double niceStep(double span, int parts)
{
    const double raw = std::max(span / parts, 1e-9);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

QValueAxis* makeAxis(const QString& title, double low, double high, double step, const QString& format)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(format);
    return axis;
}

// A series is drawn as runs of consecutive rows that have a value: a record without an entry for the
// sensor leaves a gap. The first run carries the legend entry (even when it stays empty), the others are
// legend-less copies of it.
void addSeries(QChart* chart, const QString& name, const QColor& colour, const std::vector<std::optional<double>>& values,
               QValueAxis* x, QValueAxis* y, const std::function<void(std::size_t)>& onPoint)
{
    const std::size_t rows = values.size();
    auto newRun = [&](bool inLegend) {
        auto* run = new QLineSeries;
        run->setName(name);
        QPen pen(colour);
        pen.setWidthF(1.5);
        run->setPen(pen);
        run->setPointsVisible(true);
        run->setMarkerSize(5);
        chart->addSeries(run);
        run->attachAxis(x);
        run->attachAxis(y);
        if (!inLegend)
            for (QLegendMarker* marker : chart->legend()->markers(run))
                marker->setVisible(false);
        QObject::connect(run, &QXYSeries::clicked, chart, [onPoint, rows](const QPointF& at) {
            const double k = std::round(at.x());
            if (onPoint && k >= 1 && k <= static_cast<double>(rows))
                onPoint(static_cast<std::size_t>(k));
        });
        return run;
    };
    QLineSeries* run = newRun(true);
    bool runHasPoints = false;
    for (std::size_t k = 0; k < rows; ++k) {
        if (!values[k]) {
            if (runHasPoints)
                run = nullptr;
            continue;
        }
        if (run == nullptr)
            run = newRun(false);
        run->append(static_cast<qreal>(k + 1), *values[k]);
        runHasPoints = true;
    }
}

} // namespace

void showCalibrationChart(QChartView* view, const CalibrationChart& data, std::function<void(std::size_t)> onPoint)
{
    auto* chart = new QChart;
    chart->setTitle(QString::fromLatin1(data.title.c_str()));
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    chart->setTitleFont(titleFont);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);

    const std::size_t n = data.rows.size();
    std::vector<std::optional<double>> reading(n), target(n), gain(n);
    double maxGain = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const CalibrationRow& row = data.rows[k];
        if (row.pathReading)
            reading[k] = *row.pathReading;
        if (row.pathTarget)
            target[k] = *row.pathTarget;
        if (row.gain) {
            gain[k] = *row.gain;
            maxGain = std::max(maxGain, *row.gain);
        }
    }

    const double rows = std::max<double>(1, static_cast<double>(n));
    auto* x = makeAxis(QStringLiteral("Record"), 0.5, rows + 0.5, std::max(1.0, niceStep(rows, 10)), "%d");
    auto* readings = makeAxis(QStringLiteral("Path reading / target"), 0, 255, 50, "%d");
    const double gainTop = std::max(2.0, maxGain * 1.1);
    const double gainStep = niceStep(gainTop, 5);
    auto* gains = makeAxis(QStringLiteral("Gain"), 0, std::ceil(gainTop / gainStep) * gainStep, gainStep, "%.4g");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(readings, Qt::AlignLeft);
    chart->addAxis(gains, Qt::AlignRight);

    addSeries(chart, QStringLiteral("Path Reading"), QColor(0x1f, 0x5f, 0xbf), reading, x, readings, onPoint);
    addSeries(chart, QStringLiteral("Path Target"), QColor(0x2e, 0x9a, 0x3c), target, x, readings, onPoint);
    addSeries(chart, QStringLiteral("Gain"), QColor(0xc8, 0x3a, 0x2a), gain, x, gains, onPoint);
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

QByteArray chartPng(QChartView* view)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    view->grab().save(&buffer, "PNG");
    return bytes;
}

std::error_code writeCalibrationPng(const CalibrationChart& data, const std::filesystem::path& path)
{
    // A command-line caller has no application object and no display.
    std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        static char name[] = "cardwright", platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        static int argc = 3;
        app = std::make_unique<QApplication>(argc, argv);
    }
    QChartView view;
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(twips(kCalibrationChartWidth), twips(kCalibrationChartHeight));
    showCalibrationChart(&view, data, {});
    const QByteArray png = chartPng(&view);
    return replaceFileBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                            static_cast<std::size_t>(png.size())));
}

} // namespace cw::ui
