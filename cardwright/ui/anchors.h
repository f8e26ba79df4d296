// Windows drawn up in twips at one size that the user may resize: each child keeps its drawn place at the
// drawn size and follows the container's change in width and height by the fractions of its anchor.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace cw::ui {

// How far each edge moves with the container: 0 stays, 1 follows the right (bottom) edge, 0.5 moves by
// half the change. Lists and charts take kGrow, buttons under them kBottom.
struct Anchor {
    double left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr Anchor kFixed{};
inline constexpr Anchor kGrow{0, 0, 1, 1};
inline constexpr Anchor kGrowDown{0, 0, 0, 1};
inline constexpr Anchor kBottom{0, 1, 0, 1};
inline constexpr Anchor kBottomRight{1, 1, 1, 1};

// The geometry of a child drawn at drawn inside a container drawn at drawnSize and now sized to size.
QRect anchoredRect(const QRect& drawn, const QSize& drawnSize, const QSize& size, const Anchor& anchor);

class Anchors : public QObject {
    Q_OBJECT
public:
    // Follows container's resizes from its current size, the size it was drawn at.
    explicit Anchors(QWidget* container);

    // child is placed at its drawn geometry now; later resizes move it by its anchor.
    void add(QWidget* child, Anchor anchor);
    // A child made later: found by its object name when the container is next resized or shown, while it
    // still stands where it was drawn.
    void add(const QString& childName, Anchor anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    struct Entry {
        QWidget* child;
        QRect drawn;
        Anchor anchor;
    };
    QWidget* container_;
    QSize drawnSize_;
    std::vector<Entry> entries_;
    std::vector<std::pair<QString, Anchor>> named_;
};

// The anchors of container, made on the first call.
Anchors& anchors(QWidget* container);

// The largest client area a window may ask for: with its title bar and frame it stays within a
// 1366 x 768 screen that keeps a panel of some 48 pixels.
inline constexpr QSize kScreenFit{1346, 680};

// Makes a window drawn at drawn (pixels) resizable: it opens at that size, or smaller where it would not
// fit kScreenFit, and cannot be made smaller than that opening size.
void makeResizable(QWidget* window, const QSize& drawn);

} // namespace cw::ui
