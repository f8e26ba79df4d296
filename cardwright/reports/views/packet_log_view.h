// The read-only text view of the packet log window. A full card's log is millions of lines, more than
// a text document takes in quickly, so the view keeps the rows as one Latin-1 text with an index of row
// starts and paints only the rows in sight. Rows are selected whole (click, Shift+click, drag, arrows,
// Ctrl+A) and copied with Ctrl+C; a found text is marked and scrolled into sight.
#pragma once

#include <QAbstractScrollArea>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class PacketLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PacketLogView(QWidget* parent = nullptr);

    void clear();
    // Makes room for this many characters up front, so that the text is not moved while it grows.
    void reserve(std::size_t characters);
    // Appends rows ending in LF; a last row without LF goes on with the next append.
    void append(std::string_view rows);

    const std::string& text() const { return text_; }
    int rowCount() const { return static_cast<int>(starts_.size()); }
    std::string_view rowText(int row) const;
    int rowAt(std::size_t offset) const;

    // The row the keyboard moves and the selected rows (from the anchor to it); -1 for none.
    int currentRow() const { return current_; }
    void setCurrentRow(int row, bool extend = false);
    std::string selectedText() const;

    // Finds wanted (any case) after the last match or the current row, or before it, going round the
    // end; false, with nothing changed, when it is nowhere. A match may run across the end of a row: a
    // long line is folded into rows, and what the user looks for may stand where it was folded.
    bool find(std::string_view wanted, bool backward);
    // Where the last match begins in text() and where it ends (one past its last character).
    std::size_t matchOffset() const { return matchAt_; }
    std::size_t matchEnd() const { return matchEnd_; }

    int firstVisibleRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int visibleRows() const;
    int rowAtY(int y) const;
    void updateScrollBars();
    void ensureVisible(int row, std::size_t column, std::size_t length);
    // The end of a match of wanted that begins at offset, row ends skipped; npos when none begins there.
    std::size_t matchFrom(std::size_t offset, std::string_view wanted) const;

    std::string text_;
    std::vector<std::size_t> starts_; // where each row begins in text_
    std::size_t widest_ = 0;          // characters of the longest row
    int current_ = -1;
    int anchor_ = -1;
    std::size_t matchAt_ = std::string::npos;
    std::size_t matchEnd_ = 0;
};

} // namespace cw
