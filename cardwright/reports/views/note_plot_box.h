// A white plot box that keeps what is drawn on it until it is cleared, so later drawings can go over
// earlier ones. It draws in twips, the unit the note signal is computed in.
#pragma once

#include "reports/note_data.h"

#include <QColor>
#include <QFrame>
#include <QImage>

#include <vector>

namespace cw::ui {

class NotePlotBox : public QFrame {
    Q_OBJECT
public:
    explicit NotePlotBox(QWidget* parent = nullptr);

    void clear();

    // Inner width and height in twips: the drawing area the signal is scaled to.
    int widthTwips() const;
    int heightTwips() const;

    // Writes name in grey at the top-left corner unless a name is there already.
    void printName(const QString& name);
    void drawSignal(const std::vector<NotePoint>& points, const QColor& colour);

    // Drawn since the last clear.
    bool isBlank() const { return blank_; }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitImage();

    QImage image_;
    bool blank_ = true;
    bool named_ = false;
};

} // namespace cw::ui
