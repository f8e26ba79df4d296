#include "reports/views/frm_display_note.h"

#include "base/file_bytes.h"
#include "reports/note_data.h"
#include "reports/views/note_plot_box.h"
#include "reports/views/report_widgets.h"
#include "base/titles.h"
#include "ui/anchors.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <iterator>

namespace cw {

namespace {

constexpr std::size_t kBoxesShown = 20;
constexpr int kBoxWidth = 3012, kBoxHeight = 2172, kBoxPitchX = 3120, kBoxPitchY = 2280, kBoxMargin = 120;
// The window's client area: the height leaves out the title bar and borders that the form's outer size
// includes, so no empty strip is left below the buttons.
constexpr int kWindowWidth = 12615, kWindowHeight = 12240;
constexpr int kPlotAreaHeight = 11460; // above the row of buttons
// Below the last row of boxes, as below the fifth row when there are 20 boxes.
constexpr int kBottomGap = kPlotAreaHeight - (kBoxMargin + kBoxPitchY * 4 + kBoxHeight);
// Narrowed to open beside the log list, the window keeps two columns of boxes.
constexpr int kNarrowestColumns = 2;

// A record is drawn in grey; overlaid records take turns through the other colours, so each signal can
// be told from the others.
const QColor kSignalColours[] = {QColor(128, 128, 128), QColor(0xc8, 0x3a, 0x2a), QColor(0x1f, 0x5f, 0xbf),
                                 QColor(0x2e, 0x9a, 0x3c), QColor(0x8e, 0x44, 0xad), QColor(0xd4, 0x8a, 0x00)};

} // namespace

frmDisplayNote::frmDisplayNote(const LogRecordSet& set, Prompts& prompts, QWidget* parent)
    : QDialog(parent)
    , set_(set)
    , prompts_(prompts)
    , area_(new QScrollArea(this))
    , plots_(new QWidget)
    , overlay_(new QCheckBox(QStringLiteral("Overlay Graphs"), this))
    , length_(new QLabel(this))
    , legend_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmDisplayNote"));
    ui::makeReportDialog(this, noteTitle(), kWindowWidth, kWindowHeight);

    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidget(plots_);
    area_->installEventFilter(this);
    ui::placeTwips(area_, 0, 0, kWindowWidth, kPlotAreaHeight);
    ui::anchors(this).add(area_, ui::kGrow);

    // The controls under the plots share one row that keeps them apart however narrow the window is.
    auto* row = new QWidget(this);
    auto* controls = new QHBoxLayout(row);
    controls->setContentsMargins(ui::twips(360), 0, ui::twips(120), 0);
    QPushButton* clear = ui::addButton(row, "bttnClear", QStringLiteral("&Clear"), 0, 0, 1572, 372);
    connect(clear, &QPushButton::clicked, this, &frmDisplayNote::clearWindow);
    overlay_->setParent(row);
    overlay_->setObjectName(QStringLiteral("chkOverlay"));
    QPushButton* exportButton = ui::addButton(row, "bttnExport", QStringLiteral("Export Last &Note"), 0, 0, 2052, 372);
    connect(exportButton, &QPushButton::clicked, this, &frmDisplayNote::exportNote);
    length_->setParent(row);
    length_->setObjectName(QStringLiteral("lblLength"));
    for (QPushButton* b : {clear, exportButton})
        b->setMinimumWidth(b->width());
    controls->addWidget(clear);
    controls->addWidget(overlay_);
    controls->addWidget(exportButton);
    legend_->setParent(row);
    legend_->setObjectName(QStringLiteral("lblLegend"));
    legend_->setTextFormat(Qt::RichText);
    controls->addWidget(legend_, 1);
    controls->addWidget(length_);
    ui::placeTwips(row, 0, 11520, kWindowWidth, 372);
    ui::anchors(this).add(row, ui::Anchor{0, 1, 1, 1});

    layoutBoxes(kBoxesShown);
    setMinimumWidth(std::max(row->minimumSizeHint().width(),
                             ui::twips(kBoxMargin * 2 + kBoxPitchX * (kNarrowestColumns - 1) + kBoxWidth)
                                 + style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
}

// The plot area follows the window; its boxes flow into as many columns as its width holds, four at the
// size the window is drawn at.
bool frmDisplayNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && event->type() == QEvent::Resize)
        layoutBoxes(boxes_.size());
    return QDialog::eventFilter(watched, event);
}

// Boxes past the twentieth continue the grid; the plot area scrolls to them. The grid then moves left as
// far as the scroll bar needs, so the last column stays whole.
void frmDisplayNote::layoutBoxes(std::size_t count)
{
    while (boxes_.size() < count) {
        auto* box = new ui::NotePlotBox(plots_);
        box->setObjectName(QStringLiteral("Picture1_%1").arg(boxes_.size()));
        box->clear();
        box->show();
        boxes_.push_back(box);
    }
    const int pitchX = ui::twips(kBoxPitchX), boxWidth = ui::twips(kBoxWidth);
    const int scrollBar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The left margin gives way before a column does.
    auto columnsIn = [&](int room) { return std::max(1, (room - boxWidth) / pitchX + 1); };
    auto heightOf = [&](int columns) {
        const int rows = static_cast<int>((boxes_.size() + columns - 1) / columns);
        return ui::twips(kBoxMargin + kBoxPitchY * (rows - 1) + kBoxHeight + kBottomGap);
    };
    int room = area_->width();
    int columns = columnsIn(room);
    if (heightOf(columns) > area_->height()) {
        room -= scrollBar;
        columns = columnsIn(room);
    }
    const int used = pitchX * (columns - 1) + boxWidth;
    const int left = std::clamp((room - used) / 2, 0, ui::twips(kBoxMargin));
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        const int column = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
        boxes_[k]->setGeometry(left + pitchX * column, ui::twips(kBoxMargin + kBoxPitchY * row), boxWidth,
                               ui::twips(kBoxHeight));
    }
    plots_->setFixedSize(std::max(room, left + used), heightOf(columns));
}

void frmDisplayNote::clearBoxes()
{
    for (ui::NotePlotBox* box : boxes_)
        box->clear();
    overlays_ = 0;
    drawn_.clear();
    showLegend();
}

// Which record each colour in the boxes is: "■ record 12  ■ record 15".
void frmDisplayNote::showLegend()
{
    QString text;
    for (const auto& [record, colour] : drawn_)
        text += QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;record&nbsp;%2 ")
                    .arg(colour.name())
                    .arg(record);
    legend_->setText(text.trimmed());
}

QString frmDisplayNote::legendText() const
{
    QStringList parts;
    for (const auto& [record, colour] : drawn_)
        parts << QStringLiteral("%1 record %2").arg(colour.name()).arg(record);
    return parts.join(QStringLiteral(", "));
}

// Every box is cleared, not only those of the record shown: a box left over from a record with more
// sensors would otherwise go on showing a signal that is not this record's.
void frmDisplayNote::DisplayData()
{
    const int selected = set_.selectedRecord;
    if (selected < 0 || static_cast<std::size_t>(selected) >= set_.records.size())
        return;
    const LogRecord& record = set_.records[static_cast<std::size_t>(selected)];
    shown_ = selected;
    setWindowTitle(noteTitle(selected, record));
    const std::size_t sensors = record.primarySensorCount;
    layoutBoxes(sensors);
    if (overlay_->isChecked()) {
        const bool drawnBefore = std::any_of(boxes_.begin(), boxes_.end(), [](auto* b) { return !b->isBlank(); });
        overlays_ += drawnBefore ? 1 : 0;
    } else {
        clearBoxes();
    }
    const QColor colour = kSignalColours[static_cast<std::size_t>(overlays_) % std::size(kSignalColours)];
    drawn_.emplace_back(selected, colour);
    showLegend();
    for (std::size_t s = 0; s < sensors; ++s) {
        ui::NotePlotBox* box = boxes_[s];
        box->printName(s < set_.sensorNames.size() ? ui::cardText(set_.sensorNames[s]) : QString());
        box->drawSignal(noteSignal(record, static_cast<int>(s), box->widthTwips(), box->heightTwips()), colour);
    }
    length_->setText(QString::fromStdString(noteLengthText(record)));
}

QString frmDisplayNote::noteTitle()
{
    return QStringLiteral("Note data");
}

QString frmDisplayNote::noteTitle(int recordNumber, const LogRecord& record)
{
    return noteTitle() + QStringLiteral(" \u2014 record %1: ").arg(recordNumber) + ui::cardText(noteCaption(record));
}

// The length label stays: it still tells the length of the record last shown.
void frmDisplayNote::clearWindow()
{
    setWindowTitle(noteTitle());
    clearBoxes();
}

void frmDisplayNote::exportNote()
{
    if (shown_ < 0 || static_cast<std::size_t>(shown_) >= set_.records.size())
        return;
    const std::vector<std::uint8_t> bytes = noteDataFileBytes(set_.records[static_cast<std::size_t>(shown_)]);
    const auto path = prompts_.saveFile("Save Current Note Data", "Note Data *.nt1|*.nt1", "", "");
    if (!path)
        return;
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_.message(fileErrorText("Error creating and saving note data file: ", error), productTitle,
                         Icon::Warning);
}

} // namespace cw
