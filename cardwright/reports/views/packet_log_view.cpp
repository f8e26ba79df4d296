/*
 * Shows a large text as rows of fixed-width characters. append extends text_ and notes in starts_
 * where rows begin; reading, painting and searching work from that index, trading row numbers and
 * offsets into text_. The vertical scroll bar counts rows, the horizontal one pixels. Clicks,
 * drags and the row keys go through setCurrentRow, which moves current_ and keeps or resets
 * anchor_; find sets both and also remembers its match.
 */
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
    // tolower is undefined for negative values, which bytes above 127 are where char is signed;
    // hence the casts.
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
    // An offset into the old text means nothing in the new one, and find would start from it.
    matchAt_ = std::string::npos;
    matchEnd_ = 0;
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
        // A row begins only at the start of the text or after an LF, so an unfinished last row
        // goes on. Appending "ab" and then "cd\nef\n" gives starts 0 and 5: offset 2 follows 'b'
        // and adds none, offset 5 follows the LF. The final LF opens no empty row, because the
        // loop ends at the text's size.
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

// The result is a view into text_ without the row's LF; it does not stay valid over an append or a
// clear. A row out of range gives an empty view.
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
    // Finds the first row that begins after offset and steps back one. With starts 0 and 5, offset
    // 4 gives row 0 and offset 5 gives row 1; with no rows the result is -1.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<int>(after - starts_.begin()) - 1;
}

void PacketLogView::setCurrentRow(int row, bool extend)
{
    if (rowCount() == 0)
        return;
    current_ = std::clamp(row, 0, rowCount() - 1);
    // The anchor stays put only while a selection is extended; otherwise it follows the row,
    // leaving one row selected.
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
    // The last row's view points into text_, so the pointer difference is its offset. The copied
    // text keeps the LFs between rows but not the one after the last.
    const std::size_t end = static_cast<std::size_t>(lastRow.data() - text_.data()) + lastRow.size();
    return text_.substr(begin, end - begin);
}

std::size_t PacketLogView::matchFrom(std::size_t offset, std::string_view wanted) const
{
    std::size_t at = offset;
    for (std::size_t k = 0; k < wanted.size(); ++at) {
        if (at >= text_.size())
            return std::string::npos;
        // Row ends inside a match are stepped over without using up a wanted character: in
        // "AB\nCD", "bc" matches from offset 1, passes the LF at 2 and ends at 4. An LF at the
        // first position is not skipped, so a match does not begin on a row end by accident.
        if (k > 0 && text_[at] == '\n')
            continue;
        if (!sameLetter(text_[at], wanted[k]))
            return std::string::npos;
        ++k;
    }
    return at;
}

bool PacketLogView::find(std::string_view wanted, bool backward)
{
    if (wanted.empty() || text_.empty())
        return false;
    const std::size_t size = text_.size();
    const std::size_t here = matchAt_ != std::string::npos ? matchAt_
                             : current_ >= 0                ? starts_[static_cast<std::size_t>(current_)]
                                                            : 0;
    // Forward: after the last match, or from the current row when there is none yet. Backward: a match
    // that starts before here. Either way round the end, back to where the search began.
    const std::size_t first = backward ? (here + size - 1) % size : (matchAt_ != std::string::npos ? here + 1 : here) % size;
    // At most size offsets are tried, wrapping at either end, and the last one tried is the
    // starting point itself. A text with a single match therefore finds that match again. Adding
    // size before subtracting 1 keeps the unsigned value from wrapping below zero at offset 0.
    std::size_t at = first;
    for (std::size_t tried = 0; tried < size; ++tried) {
        if (const std::size_t end = matchFrom(at, wanted); end != std::string::npos) {
            matchAt_ = at;
            matchEnd_ = end;
            const int row = rowAt(matchAt_);
            current_ = anchor_ = row;
            ensureVisible(row, matchAt_ - starts_[static_cast<std::size_t>(row)], matchEnd_ - matchAt_);
            viewport()->update();
            return true;
        }
        at = backward ? (at + size - 1) % size : (at + 1) % size;
    }
    return false;
}

int PacketLogView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int PacketLogView::visibleRows() const
{
    // At least 1, so that paging still moves in a view lower than one line.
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
    // The cap on the character count keeps the pixel width within int for a very long row.
    const int width = static_cast<int>(std::min<std::size_t>(widest_, 1u << 20)) * charWidth + 2 * kMargin;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

// Scrolls so that the row, and columns column..column+length of it, are in sight.
void PacketLogView::ensureVisible(int row, std::size_t column, std::size_t length)
{
    QScrollBar* rows = verticalScrollBar();
    // Only find passes a length. With 10 rows in sight from row 0, a match in row 50 scrolls to
    // 45, while stepping down to row 10 scrolls just to 1.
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
    // setCurrentRow passes column 0, so moving the current row also brings a sideways scrolled
    // view back to the left edge.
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
    // One row more than fits whole, for the part of a row at the bottom edge.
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
        // The found text: dark on yellow, over the row's own colours; a match folded into two rows is
        // marked in both, each part exactly.
        const std::size_t rowStart = starts_[static_cast<std::size_t>(row)];
        const std::size_t rowEnd = rowStart + text.size();
        if (matchAt_ != std::string::npos && matchAt_ < rowEnd && matchEnd_ > rowStart) {
            // The match is cut to this row. For a match from 17 to 24 and a row from 10 to 20,
            // column is 7 and 3 characters are marked; the next row, from 21, has its first 3
            // marked.
            const std::size_t column = std::max(matchAt_, rowStart) - rowStart;
            const std::string_view found = text.substr(column, std::min(matchEnd_, rowEnd) - rowStart - column);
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
    // The vertical value is in rows, not pixels, so the viewport is painted anew instead of being
    // shifted.
    viewport()->update();
}

void PacketLogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int row = rowAtY(event->position().toPoint().y());
    // A click below the last row leaves the selection alone, whereas a drag down there is clamped
    // to the last row.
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
            // Set directly, not through setCurrentRow, so that selecting everything does not
            // scroll to the end.
            anchor_ = 0;
            current_ = rowCount() - 1;
            viewport()->update();
        }
        return;
    }
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    // With no current row, or one scrolled off above, the keys start from what is in sight: if row
    // 40 is the first visible, here is 39 and Down goes to 40. setCurrentRow clamps whatever the
    // steps give.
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
