/*
 * Creates the widgets of the banner and of pages 0 to 4 at fixed positions given in twips. Each
 * builder hangs its widgets below the parent it receives, and Qt deletes them with that parent.
 * The object names are the link to the rest of the program: the main window registers the widgets
 * by name and matches them to the wizard's controls, so a name changed here must change there too.
 * No signals are connected here; the window does that after the pages are built.
 */
#include "app/views/card_pages.h"

#include "app/wizard.h"
#include "app/views/page_layout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace cw {

using namespace pageLayout;

namespace {

// Works on a copy of the font, so the result has to be given back to the widget with setFont.
QFont sized(QFont font, double points, bool bold)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFrame* roundedPanel(QWidget* page, const QString& name, const QRect& rect)
{
    // The style names this one panel. QLabel is itself a QFrame, so a rule for plain QFrame would
    // draw the border and background around the labels inside as well.
    auto* panel = place<QFrame>(page, name, rect);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #d4d4d4; border: 1px solid #a8a8a8;"
                                        " border-radius: 12px; }")
                             .arg(name));
    return panel;
}

QPixmap logo(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels; without this fill the corners outside the rounded
    // square would show them.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    p.setPen(Qt::NoPen);
    // All measures follow the size: at 50 pixels the square is 46 wide with corners of radius 10,
    // and the letter is 21 points.
    p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), size / 5.0, size / 5.0);
    p.setPen(QColor(0x1b, 0x33, 0x57));
    p.setFont(sized(QFont(), size * 0.42, true));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    return pixmap;
}

QProgressBar* progressBar(QWidget* parent, const QString& name, int top)
{
    // The qualified name is needed, because this function hides the layout helper of the same
    // name.
    return pageLayout::progressBar(parent, name, twipsRect(margin, top, fullWidth, 330));
}

QPushButton* actionButton(QWidget* page, const QString& name, int left, int top, const QString& caption)
{
    return place<QPushButton>(page, name, twipsRect(left, top, 3600, 560), caption);
}

} // namespace

void buildBanner(QWidget* window, int width)
{
    auto* banner = place<QFrame>(window, QStringLiteral("fraBanner"), twipsRect(0, 0, width, 1000));
    banner->setStyleSheet(QStringLiteral("QFrame#fraBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                         " stop:0 #14284a, stop:1 #2d5d8f); }"));
    auto* icon = place<QLabel>(banner, QStringLiteral("imgLogo"), twipsRect(240, 170, 660, 660));
    icon->setPixmap(logo(ui::twips(660)));
    // The title starts at 1100 and is 1300 narrower than the banner, which leaves 200 free at the
    // right: in a banner 9600 wide it ends at 9400.
    auto* title = place<QLabel>(banner, QStringLiteral("lblTitle"), twipsRect(1100, 150, width - 1300, 700),
                                QStringLiteral("Korvane Ltd - Cardwright"));
    title->setFont(sized(title->font(), 16, true));
    title->setStyleSheet(QStringLiteral("color: white;"));
}

void buildStatusPage(QWidget* page)
{
    auto* programmer = roundedPanel(page, QStringLiteral("fraProgrammer"), twipsRect(margin, 300, fullWidth, 1500));
    // This label and the next start without a caption; the polling supplies their text.
    auto* connect = place<QLabel>(programmer, QStringLiteral("lblConnectKP7"), twipsRect(300, 230, 8100, 450));
    connect->setFont(sized(connect->font(), 11, true));
    // Two lines high (centred where one line was) for the reason a port does not open.
    auto* insert = place<QLabel>(programmer, QStringLiteral("lblCardInsert"), twipsRect(300, 725, 8100, 600));
    insert->setFont(sized(insert->font(), 10.5, false));
    insert->setWordWrap(true);

    auto* card = roundedPanel(page, QStringLiteral("fraCard"), twipsRect(margin, 2100, fullWidth, 1100));
    auto* info = place<QLabel>(card, QStringLiteral("lblCardInfo"), twipsRect(300, 300, 8100, 500));
    info->setFont(sized(info->font(), 10.5, true));

    actionButton(page, QStringLiteral("Command1"), margin, 3800, QStringLiteral("Create SD update file"));
    // Buttons are 3600 wide, so an offset of 3900 leaves a gap of 300 between the columns.
    actionButton(page, QStringLiteral("bttnOpenExisting"), margin + 3900, 3800,
                 QStringLiteral("Import &Log data file"));
    actionButton(page, QStringLiteral("bttnValidatorHistory"), margin, 4500, QStringLiteral("&Validator history"));
}

void buildFunctionPage(QWidget* page)
{
    auto* label = place<QLabel>(page, QStringLiteral("lblSelectFunction"), twipsRect(margin, 250, fullWidth, 400),
                                QStringLiteral("Select required card function (Not suitable for SD cards):"));
    label->setFont(sized(label->font(), 10, true));
    auto* group = new QButtonGroup(page);
    group->setObjectName(QStringLiteral("optionSelectGroup"));
    for (int i = 0; i < functionButtonCount; ++i) {
        // The buttons get no caption here, as the wizard decides which functions a card offers.
        // The number in the name and the group id are both the index that SelectFunction receives.
        auto* option = place<QRadioButton>(page, QString::fromStdString(indexed(ctl::optionSelect, i)),
                                           twipsRect(margin + 300, 800 + i * 560, 7000, 450));
        option->setFont(sized(option->font(), 10, false));
        group->addButton(option, i);
    }
}

void buildFormatPage(QWidget* page)
{
    actionButton(page, QStringLiteral("bttnFormatLog"), margin, 600, QStringLiteral("&Format Card for log data"));
    progressBar(page, QStringLiteral("prgFormat"), 1700);
    place<QLabel>(page, QStringLiteral("lblFormat"), twipsRect(margin, 2200, fullWidth, 450));
}

void buildUploadPage(QWidget* page)
{
    auto* kinds = place<QFrame>(page, QStringLiteral("fraDataKind"), twipsRect(margin, 300, fullWidth, 700));
    kinds->setFrameShape(QFrame::StyledPanel);
    // The position of a caption is also the button's id in the group, so "Raw data" is 3.
    // Reordering the captions changes what each id means.
    const QString captions[rawOptionCount] = {QStringLiteral("VLP data"), QStringLiteral("CCT data"),
                                              QStringLiteral("MDB data"), QStringLiteral("Raw data")};
    auto* group = new QButtonGroup(page);
    for (int i = 0; i < rawOptionCount; ++i) {
        // Steps of 2100 with a width of 1900 leave gaps of 200; the fourth button runs from 6600
        // to 8500.
        auto* option = place<QRadioButton>(kinds, QString::fromStdString(indexed(ctl::optionRaw, i)),
                                           twipsRect(300 + i * 2100, 150, 1900, 400), captions[i]);
        group->addButton(option, i);
    }
    // The group is exclusive by default but starts with nothing checked, so one kind is chosen
    // here.
    group->button(0)->setChecked(true);
    actionButton(page, QStringLiteral("bttnUpload"), margin, 1400, QStringLiteral("&Upload Records"));
    progressBar(page, QStringLiteral("prgUpload"), 2400);
    place<QLabel>(page, QStringLiteral("lblupload"), twipsRect(margin, 2900, fullWidth, 450));
}

void buildStatsPage(QWidget* page)
{
    place<QLabel>(page, QStringLiteral("lblValType"), twipsRect(margin, 420, 1800, 330),
                  QStringLiteral("Validator type:"));
    auto* types = place<QComboBox>(page, QStringLiteral("cmbValType1"), twipsRect(margin + 1900, 380, 2000, 400));
    // FormatStatsCard selects "TK480" by its text, and a list that cannot be edited ignores a text
    // it does not hold, so the spelling must match.
    types->addItems({QStringLiteral("QB70"), QStringLiteral("TK480")});
    actionButton(page, QStringLiteral("bttnFormatForStats"), margin, 1100,
                 QStringLiteral("&Format For Stats Collection"));
    // Takes the same rectangle as the format button. Being created later it lies on top, so the
    // format button can be reached only while this one is hidden.
    actionButton(page, QStringLiteral("bttnUploadStats"), margin, 1100, QStringLiteral("Upload &Stats Data"));
    progressBar(page, QStringLiteral("prg4"), 2100);
    place<QLabel>(page, QStringLiteral("lblStats"), twipsRect(margin, 2600, fullWidth, 450));
}

} // namespace cw
