/*
 * Shows recorded traffic as text that can be searched, filtered and saved while a TextFeed does
 * the slow work. The constructor builds the widgets and starts the decode, whose job fills
 * decoded_ and hands rows to the view piece by piece; onLoaded then marks the text complete. A
 * change of the line filter runs another job over the finished decoded_ and puts the chosen lines
 * in shown_. The jobs write these strings, so text() and the filter leave them alone while a feed
 * runs.
 */
#include "reports/views/frm_packet_log.h"

#include "base/file_bytes.h"
#include "reports/views/packet_log_view.h"
#include "reports/views/text_feed.h"
#include "reports/views/report_widgets.h"
#include "base/titles.h"
#include "ui/anchors.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <span>

namespace cw {
namespace {

// Bytes decoded between two pieces handed to the view; a piece is then some tens of kilobytes of text.
constexpr std::size_t kDecodeStep = 32768;
// Characters of an already decoded text per piece (a change of the line filter).
constexpr std::size_t kTextStep = 65536;
// Characters of text per recorded byte that the view makes room for at once: more than any of the
// modes gives for real traffic (VLP about 6, MDB about 10).
constexpr std::size_t kTextPerByte = 12;
// A line is shown in rows of about this many characters: 32 bytes' hex forms.
constexpr std::size_t kRowLimit = 96;

// Raw leaves the switch for the common return, which also covers a value outside the enumeration.
// Without a default label a compiler can warn about a mode added later.
QString modeName(PacketLogMode mode)
{
    switch (mode) {
    case PacketLogMode::Vlp: return QStringLiteral("VLP data");
    case PacketLogMode::CcTalk: return QStringLiteral("CCT data");
    case PacketLogMode::Mdb: return QStringLiteral("MDB data");
    case PacketLogMode::Raw: break;
    }
    return QStringLiteral("Raw data");
}

// Hands text to the view in pieces of kTextStep characters; false when the feed was stopped.
bool feedText(const std::string& text, const TextFeed::Hand& hand)
{
    // One PacketLogRows serves all pieces, because a piece is cut by length and can end in the
    // middle of a line.
    PacketLogRows rows(kRowLimit);
    // A text of 150000 characters goes out in pieces starting at 0, 65536 and 131072, the last
    // with 18928 characters; the progress reported is 65536, 131072 and 150000. An empty text
    // hands over nothing and counts as done.
    for (std::size_t from = 0; from < text.size(); from += kTextStep) {
        std::string piece;
        rows.add(std::string_view(text).substr(from, kTextStep), piece);
        if (!hand(std::move(piece), static_cast<std::int64_t>(std::min(from + kTextStep, text.size()))))
            return false;
    }
    return true;
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& caption, int x, int y, int width, int height)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    ui::placeTwips(label, x, y, width, height);
    return label;
}

} // namespace

frmPacketLog::frmPacketLog(std::vector<std::uint8_t> data, int displayType, Prompts& prompts, QWidget* parent)
    : QDialog(parent)
    , data_(std::make_shared<const std::vector<std::uint8_t>>(std::move(data)))
    , mode_(packetLogMode(displayType))
    , prompts_(prompts)
    , decoded_(std::make_shared<std::string>())
{
    // This has to come first: startDecode uses the widgets and the feed made here.
    buildWindow();
    startDecode();
}

frmPacketLog::~frmPacketLog()
{
    // The feed is stopped while the members still exist, since its row handler reaches log_
    // through this window.
    feed_->stop();
}

void frmPacketLog::buildWindow()
{
    setObjectName(QStringLiteral("frmPacketLog"));
    // The caption tells how the bytes were read.
    ui::makeReportDialog(this, QStringLiteral("Serial comunications log \u2014 ") + modeName(mode_), 12600, 8520);
    if (parentWidget())
        setWindowIcon(parentWidget()->window()->windowIcon());

    addLabel(this, "lblFind", QStringLiteral("&Find:"), 120, 150, 600, 300);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("txtFind"));
    ui::placeTwips(find_, 720, 120, 3600, 345);
    // The label is made before the edit box, so it is looked up by name once the box exists. The
    // buddy makes Alt+F move the focus to the box.
    findChild<QLabel*>(QStringLiteral("lblFind"))->setBuddy(find_);
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(ui::addButton(this, "bttnFindNext", QStringLiteral("Find &Next"), 4440, 105, 1440, 372),
            &QPushButton::clicked, this, [this] { findNext(); });
    connect(ui::addButton(this, "bttnFindPrevious", QStringLiteral("Find &Previous"), 6000, 105, 1440, 372),
            &QPushButton::clicked, this, [this] { findNext(true); });

    addLabel(this, "lblShow", QStringLiteral("Sho&w:"), 7800, 150, 720, 300);
    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("cmbShow"));
    // The index of an entry is cast to PacketLogLines, so the entries must keep the order of its
    // values.
    filter_->addItems({QStringLiteral("All lines"), QStringLiteral("Host lines only"),
                       QStringLiteral("Slave lines only")});
    ui::placeTwips(filter_, 8520, 105, 2400, 372);
    findChild<QLabel*>(QStringLiteral("lblShow"))->setBuddy(filter_);
    // activated comes only from a choice by the user, so showLines can set the index itself
    // without being called again.
    connect(filter_, &QComboBox::activated, this,
            [this](int index) { showLines(static_cast<PacketLogLines>(index)); });

    log_ = new PacketLogView(this);
    log_->setObjectName(QStringLiteral("txtLog"));
    ui::placeTwips(log_, 120, 600, 12360, 7200);
    ui::Anchors& follow = ui::anchors(this);
    follow.add(log_, ui::kGrow);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgDecode"));
    status_ = addLabel(this, "lblStatus", QString(), 120, 7965, 5160, 300);
    ui::placeTwips(progress_, 5400, 7965, 3120, 300);
    save_ = ui::addButton(this, "bttnSaveText", QStringLiteral("&Save as text"), 8760, 7920, 1800, 372);
    connect(save_, &QPushButton::clicked, this, &frmPacketLog::saveText);
    QPushButton* exit = ui::addButton(this, "bttnExit", QStringLiteral("E&xit"), 10680, 7920, 1800, 372);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    follow.add(status_, ui::kBottom);
    follow.add(progress_, ui::kBottom);
    follow.add(save_, ui::kBottomRight);
    follow.add(exit, ui::kBottomRight);

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus(Qt::ShortcutFocusReason);
        find_->selectAll();
    });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, [this] { findNext(); });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
            [this] { findNext(true); });

    feed_ = new TextFeed([this](const std::string& rows) { log_->append(rows); }, this);
    // Both signals are connected before the constructor starts the decode, so neither progress nor
    // the end is missed.
    connect(feed_, &TextFeed::progressed, this, &frmPacketLog::onProgress);
    connect(feed_, &TextFeed::finished, this, &frmPacketLog::onLoaded);
}

bool frmPacketLog::loading() const
{
    return feed_->running();
}

std::string frmPacketLog::text() const
{
    // While a feed runs its job may be writing the strings, so the result is empty rather than a
    // partial text.
    if (loading() || !decodedComplete_)
        return {};
    return shown_ ? *shown_ : *decoded_;
}

void frmPacketLog::setBusy(bool busy)
{
    progress_->setVisible(busy);
    save_->setEnabled(!busy);
    // A raw log is a single line with no host or slave lines to choose from, so the filter stays
    // off even when idle.
    filter_->setEnabled(!busy && mode_ != PacketLogMode::Raw);
}

// The decoded text is kept whole for the filter and for saving; the view gets it as rows.
void frmPacketLog::startDecode()
{
    total_ = static_cast<std::int64_t>(data_->size());
    // The bar takes int values, so its range is capped for a larger log; onProgress scales to
    // whatever range is set.
    progress_->setRange(0, static_cast<int>(std::min<std::int64_t>(total_, INT32_MAX)));
    progress_->setValue(0);
    status_->setText(QStringLiteral("Reading the log as ") + modeName(mode_) + QStringLiteral("..."));
    setBusy(true);
    log_->clear();
    log_->reserve(data_->size() * kTextPerByte);
    // The job captures shared pointers and the mode instead of the window, so the buffers live as
    // long as the job needs them.
    feed_->start([data = data_, decoded = decoded_, mode = mode_](const TextFeed::Hand& hand) {
        decoded->reserve(data->size() * kTextPerByte);
        PacketLogDecoder decoder(std::span<const std::uint8_t>(*data), mode);
        PacketLogRows rows(kRowLimit);
        bool more = true;
        while (more) {
            const std::size_t from = decoded->size();
            more = decoder.decodeSome(*decoded, kDecodeStep);
            std::string piece;
            // Only the text added by this step is passed on. The view is made after decodeSome, as
            // the growing string may have moved its storage.
            rows.add(std::string_view(*decoded).substr(from), piece);
            const std::size_t done = more ? decoder.position() : decoder.size();
            if (!hand(std::move(piece), static_cast<std::int64_t>(done)))
                return;
        }
    });
}

void frmPacketLog::startFilter()
{
    // For all lines the empty pointer makes the job feed decoded_ again, with no second decode.
    // Otherwise a new string is made before the job captures the pointer.
    if (lines_ == PacketLogLines::All)
        shown_.reset();
    else
        shown_ = std::make_shared<std::string>();
    total_ = static_cast<std::int64_t>(decoded_->size());
    progress_->setRange(0, static_cast<int>(std::min<std::int64_t>(total_, INT32_MAX)));
    progress_->setValue(0);
    status_->setText(filter_->currentText() + QStringLiteral("..."));
    setBusy(true);
    log_->clear();
    log_->reserve(decoded_->size());
    feed_->start([decoded = decoded_, shown = shown_, which = lines_](const TextFeed::Hand& hand) {
        // The lines are picked in one go, so the first piece reaches the view only after the whole
        // text has been filtered.
        if (shown)
            *shown = packetLogLines(*decoded, which);
        const std::string& text = shown ? *shown : *decoded;
        feedText(text, hand);
    });
}

void frmPacketLog::showLines(PacketLogLines which)
{
    filter_->setCurrentIndex(static_cast<int>(which));
    // Filtering needs the finished decoded_, so a request during a load starts nothing; nor does
    // asking for the filter already in use.
    if (which == lines_ || loading() || !decodedComplete_)
        return;
    // startFilter reads lines_, so it is set first.
    lines_ = which;
    startFilter();
}

void frmPacketLog::onProgress(std::int64_t done)
{
    // An empty log counts as fully done, which avoids a division by zero. With a total of
    // 4000000000 the maximum is 2147483647, and 1000000000 done gives a share of 0.25 and a bar
    // value of 536870911.
    const double share = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
    progress_->setValue(static_cast<int>(share * progress_->maximum()));
}

void frmPacketLog::onLoaded()
{
    decodedComplete_ = true;
    // The rows the view shows: a raw log is one line folded into rows, and those are what the user sees.
    status_->setText(modeName(mode_) + QStringLiteral(": %1 bytes, %2 lines").arg(data_->size()).arg(log_->rowCount()));
    setBusy(false);
    // Emitted last, when the text is marked complete and the buttons are enabled again.
    emit loaded();
}

bool frmPacketLog::findNext(bool backward)
{
    // The view searches bytes, so the typed text becomes Latin-1; wanted must outlive the
    // string_view made from it. An empty box returns false and leaves the status line as it was.
    const QByteArray wanted = find_->text().toLatin1();
    if (wanted.isEmpty())
        return false;
    if (log_->find(std::string_view(wanted.constData(), static_cast<std::size_t>(wanted.size())), backward))
        return true;
    status_->setText(QStringLiteral("\"%1\" not found").arg(find_->text()));
    return false;
}

void frmPacketLog::saveText()
{
    // Checked before the dialog: during a load text() is empty, and the chosen file would be
    // replaced by an empty one.
    if (loading())
        return;
    const auto path = prompts_.saveFile("Save log as text", "Text files *.txt|*.txt", "", "");
    if (!path)
        return;
    // The copy keeps the bytes alive for the span. With a line filter on, only the filtered lines
    // are written.
    const std::string content = text();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (const std::error_code error = replaceFileBytes(*path, bytes))
        prompts_.message(fileErrorText("Error saving the log as text: ", error), productTitle, Icon::Warning);
}

} // namespace cw
