#include "reports/views/packet_log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cw {
namespace {

constexpr int kMargin = 4; // pixels left of the text

bool sameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

PacketLogView::PacketLogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

void PacketLogView::clear()
{
    text_.clear();
    starts_.clear();
    widest_ = 0;
    current_ = anchor_ = -1;
    matchAt_ = std::string::npos;
    matchLength_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

// Rows of the packet log are some tens of characters long.
void PacketLogView::reserve(std::size_t characters)
{
    text_.reserve(characters);
    starts_.reserve(characters / 32);
}

void PacketLogView::append(std::string_view rows)
{
    if (rows.empty())
        return;
    const int before = rowCount();
    std::size_t at = text_.size();
    text_.append(rows);
    const std::size_t size = text_.size();
    while (at < size) {
        if (at == 0 || text_[at - 1] == '\n')
            starts_.push_back(at);
        const void* lf = std::memchr(text_.data() + at, '\n', size - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) : size;
        widest_ = std::max(widest_, end - starts_.back());
        at = end + 1;
    }
    updateScrollBars();
    // Rows below the view need no painting.
    if (before < firstVisibleRow() + visibleRows() + 1)
        viewport()->update();
}

std::string_view PacketLogView::rowText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::size_t begin = starts_[static_cast<std::size_t>(row)];
    const void* lf = std::memchr(text_.data() + begin, '\n', text_.size() - begin);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
}

int PacketLogView::rowAt(std::size_t offset) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<int>(after - starts_.begin()) - 1;
}

void PacketLogView::setCurrentRow(int row, bool extend)
{
    if (rowCount() == 0)
        return;
    current_ = std::clamp(row, 0, rowCount() - 1);
    if (!extend || anchor_ < 0)
        anchor_ = current_;
    ensureVisible(current_, 0, 0);
    viewport()->update();
}

std::string PacketLogView::selectedText() const
{
    if (current_ < 0)
        return {};
    const int first = std::min(anchor_, current_);
    const int last = std::max(anchor_, current_);
    const std::size_t begin = starts_[static_cast<std::size_t>(first)];
    const std::string_view lastRow = rowText(last);
    const std::size_t end = static_cast<std::size_t>(lastRow.data() - text_.data()) + lastRow.size();
    return text_.substr(begin, end - begin);
}

bool PacketLogView::find(std::string_view wanted, bool backward)
{
    if (wanted.empty() || text_.size() < wanted.size())
        return false;
    const auto begin = text_.begin();
    const auto end = text_.end();
    const std::size_t here = matchAt_ != std::string::npos ? matchAt_
                             : current_ >= 0                ? starts_[static_cast<std::size_t>(current_)]
                                                            : 0;
    std::string::const_iterator found;
    if (!backward) {
        // After the last match, or from the current row when there is none yet.
        const auto from = begin + static_cast<std::ptrdiff_t>(matchAt_ != std::string::npos ? here + 1 : here);
        found = std::search(from, end, wanted.begin(), wanted.end(), sameLetter);
        if (found == end)
            found = std::search(begin, end, wanted.begin(), wanted.end(), sameLetter);
    } else {
        // A match that starts before here; round the end to the last one.
        const std::size_t limit = std::min(text_.size(), here + wanted.size() - 1);
        found = std::find_end(begin, begin + static_cast<std::ptrdiff_t>(limit), wanted.begin(), wanted.end(), sameLetter);
        if (found == begin + static_cast<std::ptrdiff_t>(limit))
            found = std::find_end(begin, end, wanted.begin(), wanted.end(), sameLetter);
    }
    if (found == end)
        return false;
    matchAt_ = static_cast<std::size_t>(found - begin);
    matchLength_ = wanted.size();
    const int row = rowAt(matchAt_);
    current_ = anchor_ = row;
    ensureVisible(row, matchAt_ - starts_[static_cast<std::size_t>(row)], matchLength_);
    viewport()->update();
    return true;
}

int PacketLogView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int PacketLogView::visibleRows() const
{
    return std::max(1, viewport()->height() / fontMetrics().lineSpacing());
}

int PacketLogView::rowAtY(int y) const
{
    return firstVisibleRow() + std::max(0, y) / fontMetrics().lineSpacing();
}

void PacketLogView::updateScrollBars()
{
    const int page = visibleRows();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - page));
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int width = static_cast<int>(std::min<std::size_t>(widest_, 1u << 20)) * charWidth + 2 * kMargin;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

// Scrolls so that the row, and columns column..column+length of it, are in sight.
void PacketLogView::ensureVisible(int row, std::size_t column, std::size_t length)
{
    QScrollBar* rows = verticalScrollBar();
    if (length > 0 && (row < rows->value() || row >= rows->value() + visibleRows()))
        rows->setValue(row - visibleRows() / 2); // a found row comes to the middle
    else if (row < rows->value())
        rows->setValue(row);
    else if (row >= rows->value() + visibleRows())
        rows->setValue(row - visibleRows() + 1);
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int left = static_cast<int>(column) * charWidth;
    const int right = static_cast<int>(column + length) * charWidth + 2 * kMargin;
    QScrollBar* columns = horizontalScrollBar();
    if (left < columns->value())
        columns->setValue(left);
    else if (right > columns->value() + viewport()->width())
        columns->setValue(right - viewport()->width());
}

void PacketLogView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    const int x = kMargin - horizontalScrollBar()->value();
    const int first = firstVisibleRow();
    const int last = std::min(rowCount() - 1, first + visibleRows());
    const int selFirst = current_ < 0 ? -1 : std::min(anchor_, current_);
    const int selLast = current_ < 0 ? -1 : std::max(anchor_, current_);
    const QPalette& colours = palette();
    for (int row = first; row <= last; ++row) {
        const int y = (row - first) * lineHeight;
        const bool selected = row >= selFirst && row <= selLast;
        if (selected)
            painter.fillRect(0, y, viewport()->width(), lineHeight, colours.highlight());
        const std::string_view text = rowText(row);
        painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
        painter.drawText(x, y + metrics.ascent(), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        // The found text: dark on yellow, over the row's own colours.
        const std::size_t rowStart = starts_[static_cast<std::size_t>(row)];
        if (matchAt_ != std::string::npos && matchAt_ >= rowStart && matchAt_ < rowStart + text.size()) {
            const std::size_t column = matchAt_ - rowStart;
            const std::string_view found = text.substr(column, matchLength_);
            const int left = x + static_cast<int>(column) * charWidth;
            painter.fillRect(left, y, static_cast<int>(found.size()) * charWidth, lineHeight, QColor(255, 214, 0));
            painter.setPen(Qt::black);
            painter.drawText(left, y + metrics.ascent(),
                             QString::fromLatin1(found.data(), static_cast<qsizetype>(found.size())));
        }
    }
}

void PacketLogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PacketLogView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void PacketLogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int row = rowAtY(event->position().toPoint().y());
    if (row < rowCount())
        setCurrentRow(row, event->modifiers().testFlag(Qt::ShiftModifier));
}

void PacketLogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || rowCount() == 0)
        return;
    setCurrentRow(rowAtY(event->position().toPoint().y()), true);
}

void PacketLogView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        const std::string text = selectedText();
        QApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    if (event == QKeySequence::SelectAll) {
        if (rowCount() > 0) {
            anchor_ = 0;
            current_ = rowCount() - 1;
            viewport()->update();
        }
        return;
    }
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    const int here = std::max(current_, firstVisibleRow() - 1);
    switch (event->key()) {
    case Qt::Key_Up: setCurrentRow(here - 1, extend); break;
    case Qt::Key_Down: setCurrentRow(here + 1, extend); break;
    case Qt::Key_PageUp: setCurrentRow(here - visibleRows(), extend); break;
    case Qt::Key_PageDown: setCurrentRow(here + visibleRows(), extend); break;
    case Qt::Key_Home: setCurrentRow(0, extend); break;
    case Qt::Key_End: setCurrentRow(rowCount() - 1, extend); break;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

} // namespace cw
