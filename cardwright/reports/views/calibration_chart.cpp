#include "reports/views/calibration_chart.h"
#include "reports/views/calibration_png.h"

#include "base/file_bytes.h"
#include "reports/log_csv.h"
#include "ui/twips.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QGraphicsPathItem>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Markers shrink as the records grow in number, so the lines between them stay visible. The chart makes
// an item of every marker, so past a thousand records only the lines are drawn.
constexpr std::size_t kMostMarkers = 1000;

double markerSize(std::size_t rows)
{
    if (rows <= 60)
        return 8;
    return rows <= 150 ? 6 : 4;
}

// One plotted quantity: its markers are a scatter series of the chart (legend entry, axes), its line a
// path through the markers that breaks where a record has no value, so a missing entry leaves a
// gap. The line is one item however many gaps there are: a series per run would make a card's worth of
// records crawl, as the chart's bookkeeping grows with the square of its series.
struct Quantity {
    QScatterSeries* markers = nullptr;
    QGraphicsPathItem* line = nullptr;
    std::vector<std::optional<double>> values;
    std::shared_ptr<const std::vector<double>> xs; // each row's record number
};

void drawLine(QChart* chart, Quantity& q)
{
    QPainterPath path;
    bool inRun = false;
    for (std::size_t k = 0; k < q.values.size(); ++k) {
        if (!q.values[k]) {
            inRun = false;
            continue;
        }
        const QPointF at = chart->mapToPosition(QPointF((*q.xs)[k], *q.values[k]), q.markers);
        // A run starts with a stroke of a hundredth of a pixel (the path drops one of no length), so a
        // lone value still shows as a dot when no markers are drawn.
        if (!inRun) {
            path.moveTo(at);
            path.lineTo(at + QPointF(0.01, 0));
        }
        path.lineTo(at);
        inRun = true;
    }
    q.line->setPath(path);
}

Quantity addQuantity(QChart* chart, const QString& name, const QColor& colour, std::vector<std::optional<double>> values,
                     std::shared_ptr<const std::vector<double>> xs, QValueAxis* x, QValueAxis* y)
{
    Quantity q;
    q.values = std::move(values);
    q.xs = std::move(xs);
    q.markers = new QScatterSeries;
    q.markers->setName(name);
    q.markers->setColor(colour);
    q.markers->setBorderColor(colour);
    q.markers->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    q.markers->setMarkerSize(markerSize(q.values.size()));
    if (q.values.size() <= kMostMarkers)
        for (std::size_t k = 0; k < q.values.size(); ++k)
            if (q.values[k])
                q.markers->append((*q.xs)[k], *q.values[k]);
    chart->addSeries(q.markers);
    q.markers->attachAxis(x);
    q.markers->attachAxis(y);

    q.line = new QGraphicsPathItem(chart);
    QPen pen(colour);
    pen.setWidthF(1.5);
    pen.setCapStyle(Qt::RoundCap);
    q.line->setPen(pen);
    q.line->setData(0, name);
    return q;
}

// A click within a few pixels of a point, marker drawn or not, tells which record the point belongs to.
class PointClicks : public QObject {
public:
    PointClicks(QChart* chart, std::shared_ptr<std::vector<Quantity>> quantities,
                std::function<void(std::size_t)> onPoint)
        : QObject(chart)
        , chart_(chart)
        , quantities_(std::move(quantities))
        , onPoint_(std::move(onPoint))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return QObject::eventFilter(watched, event);
        const auto* press = static_cast<QMouseEvent*>(event);
        auto* view = qobject_cast<QChartView*>(watched->parent());
        if (press->button() != Qt::LeftButton || view == nullptr || quantities_->empty())
            return false;
        const QPointF at = view->mapToScene(press->position().toPoint());
        // The nearest point within reach, whichever line it is on.
        std::optional<std::size_t> row;
        double nearest = kReach;
        for (const Quantity& q : *quantities_)
            for (std::size_t k = 0; k < q.values.size(); ++k) {
                if (!q.values[k])
                    continue;
                const double d = QLineF(chart_->mapToPosition(QPointF((*q.xs)[k], *q.values[k]), q.markers), at).length();
                if (d <= nearest) {
                    nearest = d;
                    row = k + 1;
                }
            }
        if (!row)
            return false;
        onPoint_(*row);
        return true;
    }

private:
    static constexpr double kReach = 6; // pixels

    QChart* chart_;
    std::shared_ptr<std::vector<Quantity>> quantities_;
    std::function<void(std::size_t)> onPoint_;
};

} // namespace

void showCalibrationChart(QChartView* view, const CalibrationChart& data, std::function<void(std::size_t)> onPoint)
{
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(cardTextUtf8(data.title)));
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

    // The x axis counts log records, as the log list numbers them: a point sits at its record's number.
    auto xs = std::make_shared<std::vector<double>>();
    for (const CalibrationRow& row : data.rows)
        xs->push_back(static_cast<double>(row.recordNumber));
    const double first = xs->empty() ? 0 : xs->front();
    const double last = xs->empty() ? 0 : xs->back();
    auto* x = makeAxis(QStringLiteral("Record"), first - 0.5, last + 0.5, std::max(1.0, niceStep(last - first + 1, 10)),
                       "%d");
    auto* readings = makeAxis(QStringLiteral("Path reading / target"), 0, 255, 50, "%d");
    const double gainTop = std::max(2.0, maxGain * 1.1);
    const double gainStep = niceStep(gainTop, 5);
    auto* gains = makeAxis(QStringLiteral("Gain"), 0, std::ceil(gainTop / gainStep) * gainStep, gainStep, "%.4g");
    // One horizontal grid: the readings' lines; the gain axis's own would not line up with them.
    gains->setGridLineVisible(false);
    gains->setMinorGridLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(readings, Qt::AlignLeft);
    chart->addAxis(gains, Qt::AlignRight);

    auto quantities = std::make_shared<std::vector<Quantity>>();
    quantities->push_back(addQuantity(chart, QStringLiteral("Path Reading"), QColor(0x1f, 0x5f, 0xbf),
                                      std::move(reading), xs, x, readings));
    quantities->push_back(addQuantity(chart, QStringLiteral("Path Target"), QColor(0x2e, 0x9a, 0x3c),
                                      std::move(target), xs, x, readings));
    quantities->push_back(
        addQuantity(chart, QStringLiteral("Gain"), QColor(0xc8, 0x3a, 0x2a), std::move(gain), xs, x, gains));
    // The lines follow the plot area whenever the chart lays itself out again.
    auto redraw = [chart, quantities] {
        for (Quantity& q : *quantities)
            drawLine(chart, q);
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, redraw);

    if (onPoint)
        view->viewport()->installEventFilter(new PointClicks(chart, quantities, std::move(onPoint)));

    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
    redraw();
}

QByteArray chartPng(QChartView* view, const CalibrationChart& data)
{
    // A saved picture leaves the window: its title says whose sensor it is.
    const QString shown = view->chart()->title();
    view->chart()->setTitle(QString::fromStdString(cardTextUtf8(calibrationFileTitle(data))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    view->grab().save(&buffer, "PNG");
    view->chart()->setTitle(shown);
    return bytes;
}

std::vector<std::uint8_t> calibrationPng(const CalibrationChart& data)
{
    // A command-line caller has no application object and no display. Its standard error is for its own
    // messages: Qt's notes about the session it runs in (no XDG_RUNTIME_DIR, fonts) are no concern of a
    // chart, so only Qt's errors pass.
    std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        static char name[] = "cardwright", platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        static int argc = 3;
        app = std::make_unique<QApplication>(argc, argv);
    }
    QChartView view;
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(twips(kCalibrationChartWidth), twips(kCalibrationChartHeight));
    showCalibrationChart(&view, data, {});
    const QByteArray png = chartPng(&view, data);
    return {png.begin(), png.end()};
}

std::error_code writeCalibrationPng(const CalibrationChart& data, const std::filesystem::path& path)
{
    return replaceFileBytes(path, calibrationPng(data));
}

} // namespace cw::ui
