#include "reports/views/frm_display_note.h"

#include "reports/file_bytes.h"
#include "reports/note_data.h"
#include "reports/views/note_plot_box.h"
#include "reports/views/report_widgets.h"
#include "station/titles.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <iterator>

namespace cw {

namespace {

constexpr std::size_t kBoxesShown = 20;
constexpr int kBoxColumns = 4;
constexpr int kBoxWidth = 3012, kBoxHeight = 2172, kBoxPitchX = 3120, kBoxPitchY = 2280, kBoxMargin = 120;
// The window's client area: the height leaves out the title bar and borders that the form's outer size
// includes, so no empty strip is left below the buttons.
constexpr int kWindowWidth = 12615, kWindowHeight = 12240;
constexpr int kPlotAreaHeight = 11460; // above the row of buttons
// Below the last row of boxes, as below the fifth row when there are 20 boxes.
constexpr int kBottomGap = kPlotAreaHeight - (kBoxMargin + kBoxPitchY * 4 + kBoxHeight);

// Overlaid records take turns through these colours, so each signal can be told from the others.
const QColor kSignalColours[] = {QColor(0, 0, 0), QColor(0xc8, 0x3a, 0x2a), QColor(0x1f, 0x5f, 0xbf),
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
{
    setObjectName(QStringLiteral("frmDisplayNote"));
    ui::makeFixedDialog(this, QString(), kWindowWidth, kWindowHeight);

    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidget(plots_);
    ui::placeTwips(area_, 0, 0, kWindowWidth, kPlotAreaHeight);
    ensureBoxes(kBoxesShown);

    connect(ui::addButton(this, "bttnClear", QStringLiteral("&Clear"), 360, 11520, 1572, 372), &QPushButton::clicked,
            this, &frmDisplayNote::clearWindow);
    overlay_->setObjectName(QStringLiteral("chkOverlay"));
    ui::placeTwips(overlay_, 2400, 11640, 1812, 252);
    connect(ui::addButton(this, "bttnExport", QStringLiteral("Export Last &Note"), 5280, 11520, 2052, 372),
            &QPushButton::clicked, this, &frmDisplayNote::exportNote);
    length_->setObjectName(QStringLiteral("lblLength"));
    ui::placeTwips(length_, 9360, 11520, 2055, 255);
}

// Boxes past the twentieth continue the grid of four a row; the plot area scrolls to them. The grid then
// moves left as far as the scroll bar needs, so the fourth column stays whole.
void frmDisplayNote::ensureBoxes(std::size_t count)
{
    if (count <= boxes_.size())
        return;
    while (boxes_.size() < count) {
        auto* box = new ui::NotePlotBox(plots_);
        box->setObjectName(QStringLiteral("Picture1_%1").arg(boxes_.size()));
        box->clear();
        box->show();
        boxes_.push_back(box);
    }
    const int rows = static_cast<int>((boxes_.size() + kBoxColumns - 1) / kBoxColumns);
    const int height = ui::twips(kBoxMargin + kBoxPitchY * (rows - 1) + kBoxHeight + kBottomGap);
    int left = ui::twips(kBoxMargin);
    if (height > area_->height()) {
        const int room = area_->width() - area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        left = std::clamp((room - ui::twips(kBoxPitchX * (kBoxColumns - 1) + kBoxWidth)) / 2, 0, left);
    }
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        const int column = static_cast<int>(k) % kBoxColumns, row = static_cast<int>(k) / kBoxColumns;
        boxes_[k]->setGeometry(left + ui::twips(kBoxPitchX * column), ui::twips(kBoxMargin + kBoxPitchY * row),
                               ui::twips(kBoxWidth), ui::twips(kBoxHeight));
    }
    plots_->setFixedSize(ui::twips(kWindowWidth), height);
}

void frmDisplayNote::clearBoxes()
{
    for (ui::NotePlotBox* box : boxes_)
        box->clear();
    overlays_ = 0;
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
    setWindowTitle(ui::cardText(noteCaption(record)));
    const std::size_t sensors = record.primarySensorCount;
    ensureBoxes(sensors);
    if (overlay_->isChecked()) {
        const bool drawnBefore = std::any_of(boxes_.begin(), boxes_.end(), [](auto* b) { return !b->isBlank(); });
        overlays_ += drawnBefore ? 1 : 0;
    } else {
        clearBoxes();
    }
    const QColor colour = kSignalColours[static_cast<std::size_t>(overlays_) % std::size(kSignalColours)];
    for (std::size_t s = 0; s < sensors; ++s) {
        ui::NotePlotBox* box = boxes_[s];
        box->printName(s < set_.sensorNames.size() ? ui::cardText(set_.sensorNames[s]) : QString());
        box->drawSignal(noteSignal(record, static_cast<int>(s), box->widthTwips(), box->heightTwips()), colour);
    }
    length_->setText(QString::fromStdString(noteLengthText(record)));
}

// The length label stays: it still tells the length of the record last shown.
void frmDisplayNote::clearWindow()
{
    setWindowTitle(QString());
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
