/*
 * Tests a widget of two side-by-side bars through its named child widgets and the pixels they
 * paint. Layout tests read child geometry after a resize. Painting tests set values, render one
 * bar to an image with grabBar(), then probe fixed points or scan a row with rowHasBlue(), since a
 * value appears as a pure blue line whose height depends on it. Each test builds its own gauge, so
 * nothing carries over between them.
 */
#include "reports/views/twin_gauge.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace cw::ui {
namespace {

QImage grabBar(TwinGauge& gauge, const char* name)
{
    auto* bar = gauge.findChild<GaugeBar*>(QString::fromLatin1(name));
    EXPECT_NE(bar, nullptr);
    return bar->grab().toImage();
}

// Scans the whole row because the value line stops short of the edges. The match is exact, so a
// blended shade of blue does not count.
bool rowHasBlue(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(0, 0, 255))
            return true;
    return false;
}

TEST(TwinGauge, BarsTouchAndCaptionsSitUnderThem)
{
    TwinGauge gauge;
    gauge.show(); // a hidden widget gets its resize event only when shown
    gauge.resize(200, 100);
    auto* left = gauge.findChild<GaugeBar*>("Picture1");
    auto* right = gauge.findChild<GaugeBar*>("Picture2");
    EXPECT_EQ(left->geometry(), QRect(20, 10, 80, 80));
    EXPECT_EQ(right->geometry(), QRect(100, 10, 80, 80));
    // Each caption starts at its bar's middle, 20 + 80 / 2 = 60 and 100 + 80 / 2 = 140, one pixel
    // below the bars' end at 10 + 80 = 90.
    EXPECT_EQ(gauge.findChild<QLabel*>("Label2_0")->pos(), QPoint(60, 91));
    EXPECT_EQ(gauge.findChild<QLabel*>("Label2_1")->pos(), QPoint(140, 91));
    EXPECT_EQ(gauge.findChild<QLabel*>("Label1")->pos(), QPoint(2, -2));
}

TEST(TwinGauge, PaintsBandMiddleLineAndValueLine)
{
    TwinGauge gauge;
    gauge.resize(200, 210); // bars of 80 x 168
    gauge.setLeftGaugeValue(0.5);
    gauge.setRightGaugeValue(4.0);
    const QImage left = grabBar(gauge, "Picture1");
    const QImage right = grabBar(gauge, "Picture2");

    EXPECT_EQ(left.pixelColor(40, 150), QColor(255, 224, 192));
    EXPECT_EQ(right.pixelColor(40, 20), QColor(255, 192, 192));
    EXPECT_EQ(left.pixelColor(2, 84), QColor(Qt::black)); // middle line runs the full width
    EXPECT_TRUE(rowHasBlue(left, 42));                     // a quarter down
    EXPECT_TRUE(rowHasBlue(right, 147));                   // seven eighths down
    EXPECT_FALSE(rowHasBlue(left, 84));
    EXPECT_NE(left.pixelColor(2, 42), QColor(0, 0, 255)); // the value line keeps clear of the edges
}

TEST(TwinGauge, MissingValueDrawsNoValueLine)
{
    TwinGauge gauge;
    gauge.resize(200, 210);
    gauge.setRightGaugeValue(std::nullopt);
    const QImage right = grabBar(gauge, "Picture2");
    EXPECT_EQ(right.pixelColor(40, 150), QColor(Qt::white));
    for (int y = 0; y < right.height(); ++y)
        ASSERT_FALSE(rowHasBlue(right, y)) << y;
}

TEST(TwinGauge, BarsAppearOnlyOnceWritten)
{
    TwinGauge gauge;
    // isVisible() is false for a child of a hidden parent, so without this the check after the
    // write would fail.
    gauge.show();
    EXPECT_FALSE(gauge.findChild<GaugeBar*>("Picture1")->isVisible());
    gauge.setLeftGaugeValue(1.0);
    EXPECT_TRUE(gauge.findChild<GaugeBar*>("Picture1")->isVisible());
    EXPECT_FALSE(gauge.findChild<GaugeBar*>("Picture2")->isVisible());
}

TEST(TwinGauge, BackColorReadsAsText)
{
    TwinGauge gauge;
    EXPECT_EQ(gauge.backColor(), "&HFFFFFF&");
    // The low byte is red: FF, E0, C0 read from the right give 255, 224, 192.
    gauge.setBackColor(0xC0E0FF);
    EXPECT_EQ(gauge.backColor(), "&HC0E0FF&");
    EXPECT_EQ(gauge.palette().color(QPalette::Window), QColor(255, 224, 192));
}

TEST(TwinGauge, CaptionsSizeToTheirText)
{
    TwinGauge gauge;
    auto* caption = gauge.findChild<QLabel*>("Label1");
    EXPECT_TRUE(caption->text().isEmpty());
    gauge.setCaption("Front LED");
    gauge.setLeftCaption("G");
    EXPECT_EQ(caption->text(), "Front LED");
    EXPECT_EQ(caption->size(), caption->sizeHint());
    EXPECT_EQ(gauge.findChild<QLabel*>("Label2_0")->text(), "G");
    // pointSize() is -1 for a font set in pixels, so this also pins the unit.
    EXPECT_EQ(caption->font().pointSize(), 6);
}

} // namespace
} // namespace cw::ui
