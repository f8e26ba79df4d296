/*
 * Paints two ratio bars side by side and keeps them and their captions in place as the widget
 * changes size. Values pass through TwinGauge to a GaugeBar, which stores them and repaints from
 * them. The bars and lower captions are placed as fractions of the current size, while the upper
 * caption keeps its fixed spot.
 */
#include "reports/views/twin_gauge.h"

#include "reports/gauge_scale.h"
#include "ui/twips.h"

#include <QPainter>
#include <QResizeEvent>

namespace cw::ui {

namespace {

QColor fromBgr(std::uint32_t colour)
{
    // Red sits in the lowest byte: 0xFF0000 gives QColor(0, 0, 255), which is blue.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QFont gaugeFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(6);
    return font;
}

constexpr int kValueLineInsetTwips = 80;
constexpr int kCaptionGapTwips = 10;
constexpr int kDesignWidthTwips = 1950;
constexpr int kDesignHeightTwips = 2580;

} // namespace

GaugeBar::GaugeBar(QWidget* parent)
    : QWidget(parent)
{
    // An explicit hide keeps the bar out of sight when its parent is shown; the first setValue()
    // reveals it, even one that passes no value.
    hide();
}

void GaugeBar::setValue(std::optional<double> value)
{
    value_ = value;
    show();
    update();
}

void GaugeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), value_ ? fromBgr(gaugeBandColour(gaugeBand(*value_))) : QColor(Qt::white));

    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, h / 2, w, h / 2);
    if (value_) {
        // The position is a fraction of the height counted from the top: 0.25 in a bar 200 pixels
        // high puts the line at y = 50.
        const int y = static_cast<int>(gaugeLinePosition(*value_) * h);
        const int inset = twips(kValueLineInsetTwips);
        painter.setPen(QPen(QColor(0, 0, 255), 3));
        painter.drawLine(inset, y, w - inset, y);
    } else {
        painter.setFont(gaugeFont());
        painter.drawText(QRect(0, 0, w, h / 2), Qt::AlignCenter, QStringLiteral("n/a"));
    }
    // The frame of a picture box, drawn last so the band never covers it.
    painter.setPen(QPen(Qt::darkGray, 1));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink
    // by one to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TwinGauge::TwinGauge(QWidget* parent)
    : QWidget(parent)
    , left_(new GaugeBar(this))
    , right_(new GaugeBar(this))
    , caption_(smallLabel("Label1", this))
    , leftCaption_(smallLabel("Label2_0", this))
    , rightCaption_(smallLabel("Label2_1", this))
{
    setObjectName(QStringLiteral("twinGauge1"));
    left_->setObjectName(QStringLiteral("Picture1"));
    right_->setObjectName(QStringLiteral("Picture2"));
    setAutoFillBackground(true);
    setBackColor(0xFFFFFF);
    caption_->move(twips(36), twips(-24));
    resize(twips(kDesignWidthTwips), twips(kDesignHeightTwips));
    // Qt holds back the resize event of a widget that is not yet shown, so the parts are placed
    // here once directly.
    layoutParts();
}

QLabel* TwinGauge::smallLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(gaugeFont());
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

void TwinGauge::setLeftGaugeValue(std::optional<double> value)
{
    left_->setValue(value);
}

void TwinGauge::setRightGaugeValue(std::optional<double> value)
{
    right_->setValue(value);
}

void TwinGauge::setCaption(const QString& text)
{
    caption_->setText(text);
    // No layout manages the labels, so each must be resized to its new text or the text would be
    // cut off.
    caption_->adjustSize();
}

void TwinGauge::setLeftCaption(const QString& text)
{
    leftCaption_->setText(text);
    leftCaption_->adjustSize();
}

void TwinGauge::setRightCaption(const QString& text)
{
    rightCaption_->setText(text);
    rightCaption_->adjustSize();
}

void TwinGauge::setBackColor(std::uint32_t colour)
{
    backColour_ = colour & 0xFFFFFF;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fromBgr(backColour_));
    setPalette(pal);
}

QString TwinGauge::backColor() const
{
    return QString::fromStdString(colourText(backColour_));
}

void TwinGauge::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// The bars touch in the middle: each 0.4 of the width, starting at 0.1, over 0.8 of the height.
void TwinGauge::layoutParts()
{
    const double w = width();
    const double h = height();
    // Fractions of a pixel are dropped: at width 133 the bars are 53 wide and start at 13 and 66.
    // The right one starts from the truncated sum, so no gap opens between them.
    const int barLeft = static_cast<int>(0.1 * w);
    const int barWidth = static_cast<int>(0.4 * w);
    const int barTop = static_cast<int>(0.1 * h);
    const int barHeight = static_cast<int>(0.8 * h);
    left_->setGeometry(barLeft, barTop, barWidth, barHeight);
    right_->setGeometry(barLeft + barWidth, barTop, barWidth, barHeight);

    const int captionTop = barTop + barHeight + twips(kCaptionGapTwips);
    // The label's left edge, not its centre, goes to the middle of the bar.
    leftCaption_->move(barLeft + barWidth / 2, captionTop);
    rightCaption_->move(barLeft + barWidth + barWidth / 2, captionTop);
}

} // namespace cw::ui
