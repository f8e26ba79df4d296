// The twin gauge: two touching bars that each show a ratio against 1 (the middle line) with a colour band,
// a caption above and a one-letter caption under each bar. The statistics results window shows one per
// sensor: the gain ratio on the left, the path ratio on the right.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace cw::ui {

// One bar. It keeps its value and paints from it, so it never loses what it shows.
class GaugeBar : public QWidget {
public:
    explicit GaugeBar(QWidget* parent);

    // Nothing means the ratio has no value: the bar says "n/a" and draws no value line.
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> value_;
};

class TwinGauge : public QWidget {
    Q_OBJECT
public:
    explicit TwinGauge(QWidget* parent = nullptr);

    void setLeftGaugeValue(std::optional<double> value);
    void setRightGaugeValue(std::optional<double> value);
    void setCaption(const QString& text);
    void setLeftCaption(const QString& text);
    void setRightCaption(const QString& text);

    // Colours are 0x00BBGGRR; backColor() reads back as "&H…&".
    void setBackColor(std::uint32_t colour);
    QString backColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    static QLabel* smallLabel(const char* name, QWidget* parent);

    GaugeBar* left_;
    GaugeBar* right_;
    QLabel* caption_;
    QLabel* leftCaption_;
    QLabel* rightCaption_;
    std::uint32_t backColour_ = 0xFFFFFF;
};

} // namespace cw::ui
