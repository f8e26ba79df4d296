/*
 * Keeps the plot in an off-screen image that paintEvent copies to the widget, so a repaint needs
 * none of the points again. printName and drawSignal first call fitImage, so that the image
 * matches the inner rectangle, then paint over what is there and ask for an update; clear whitens
 * the image and lets a name be printed again.
 */
#include "reports/views/note_plot_box.h"

#include "ui/twips.h"

#include <QPainter>
#include <QPolygonF>

namespace cw::ui {

NotePlotBox::NotePlotBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
}

void NotePlotBox::clear()
{
    fitImage();
    image_.fill(Qt::white);
    blank_ = true;
    named_ = false;
    update();
}

int NotePlotBox::widthTwips() const
{
    return contentsRect().width() * twipsPerPixel;
}

int NotePlotBox::heightTwips() const
{
    return contentsRect().height() * twipsPerPixel;
}

void NotePlotBox::printName(const QString& name)
{
    if (named_)
        return;
    fitImage();
    QPainter p(&image_);
    p.setPen(QColor(128, 128, 128));
    p.drawText(QRect(2, 0, image_.width() - 4, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    named_ = true;
    blank_ = false;
    update();
}

void NotePlotBox::drawSignal(const std::vector<NotePoint>& points, const QColor& colour)
{
    if (points.empty())
        return;
    QPolygonF line;
    for (const NotePoint& at : points)
        line << QPointF(at.x / double(twipsPerPixel), at.y / double(twipsPerPixel));
    fitImage();
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.2));
    // A polyline of one point has no segment to draw, so a lone point is drawn as a dot.
    if (line.size() == 1)
        p.drawPoint(line.front());
    else
        p.drawPolyline(line);
    blank_ = false;
    update();
}

void NotePlotBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), image_);
    // The painter has to be finished before QFrame opens its own on the same widget to draw the
    // border.
    p.end();
    QFrame::paintEvent(event);
}

void NotePlotBox::resizeEvent(QResizeEvent* event)
{
    fitImage();
    QFrame::resizeEvent(event);
}

// The drawing area follows the box's size, which a box drawn on before it is first shown already has;
// what was drawn is kept where it still fits.
void NotePlotBox::fitImage()
{
    if (image_.size() == contentsRect().size())
        return;
    // The copy keeps the top-left part: shrinking from 200 to 150 pixels wide and growing back
    // leaves the right 50 white.
    QImage sized(contentsRect().size(), QImage::Format_RGB32);
    sized.fill(Qt::white);
    if (!image_.isNull()) {
        QPainter p(&sized);
        p.drawImage(0, 0, image_);
    }
    image_ = sized;
}

} // namespace cw::ui
