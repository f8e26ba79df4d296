/*
 * Places the named controls of the update pages at fixed positions given in twips. The object
 * names are the link to the rest of the program: the file load, for one, finds its tree by the
 * name tvNotes, so a name changed here must change there too. Several controls share the same area
 * of a page; the order in which they are made decides which lies on top, and the wizard's rules
 * decide which are shown.
 */
#include "app/views/update_pages.h"

#include "compose/views/interface_page_view.h"

#include "cards/card_formats.h"
#include "app/wizard.h"
#include "app/views/page_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>

namespace cw {

using namespace pageLayout;

namespace {

// Makes a row or column of radio buttons named array plus an index from 0, in one button group so
// that checking one clears the others. Each button is 100 narrower than the step, which leaves a
// gap in a row: left 200 and step 1500 give buttons at 200 and 1700, each 1400 wide.
void options(QWidget* parent, const QString& array, const QStringList& captions, int left, int top, int step,
             bool across)
{
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < captions.size(); ++i) {
        const int x = across ? left + i * step : left;
        const int y = across ? top : top + i * step;
        group->addButton(place<QRadioButton>(parent, array + QString::number(i), twipsRect(x, y, step - 100, 350),
                                             captions[i]));
    }
    // The first choice is the default. The captions must not be empty, as there would be no first
    // button to check.
    group->buttons().first()->setChecked(true);
}

// One bezel colour frame: "No Change", two modes, three colour sliders (part of the page's array of six,
// from firstSlider) and the preview. The covering panel, made last so that it lies on top, hides all but
// "No Change" while that is checked. Values and check states come from the bezel settings the page mirrors.
void colourFrame(QWidget* page, const QString& key, const QString& title, const QStringList& modes, int left,
                 int firstSlider)
{
    auto* frame = place<QGroupBox>(page, QStringLiteral("fra%1Bezel").arg(key), twipsRect(left, 100, 4250, 2700));
    frame->setTitle(title);
    place<QCheckBox>(frame, QStringLiteral("chk%1NoChange").arg(key), twipsRect(200, 330, 1500, 330),
                     QStringLiteral("No Change"));
    options(frame, QStringLiteral("opt%1Mode").arg(key), modes, 200, 750, 1500, true);
    const QStringList colours = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    // The rows stand at 1200, 1650 and 2100. Slider numbers run on across the page while the
    // labels restart at 0 under their own key: firstSlider 3 gives sldColour3 to sldColour5.
    for (int i = 0; i < 3; ++i) {
        place<QLabel>(frame, QStringLiteral("lbl%1Colour%2").arg(key).arg(i), twipsRect(200, 1200 + i * 450, 700, 330),
                      colours[i]);
        auto* slider = place<QSlider>(frame, QStringLiteral("sldColour%1").arg(firstSlider + i),
                                      twipsRect(900, 1200 + i * 450, 2100, 330));
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 255);
    }
    // The preview is as high as the three rows together: both end at 2430 (1200 + 1230, and 2100 +
    // 330).
    auto* preview = place<QFrame>(frame, QStringLiteral("pic%1").arg(key), twipsRect(3150, 1200, 900, 1230));
    preview->setFrameShape(QFrame::Box);
    // A child widget does not paint its background by default, so a colour set in the palette
    // would not show without this.
    preview->setAutoFillBackground(true);
    // The panel starts at 700, just below the "No Change" box that ends at 660, and reaches 2600,
    // past the last slider.
    auto* cover = place<QFrame>(frame, QStringLiteral("fra%1Cover").arg(key), twipsRect(100, 700, 4050, 1900));
    cover->setFrameShape(QFrame::NoFrame);
    // Without a fill the panel would be transparent and the controls under it would show through.
    cover->setAutoFillBackground(true);
}

} // namespace

void buildDatasetPage(QWidget* page)
{
    place<QPushButton>(page, QStringLiteral("bttnLoadDataset"), twipsRect(margin, 400, 3600, 560),
                       QStringLiteral("&Load Dataset File"));
    const QIcon file = page->style()->standardIcon(QStyle::SP_FileIcon);
    int top = 1400;
    // The rows stand at 1400 and 2100. The names come from the kind, so imgDataset, lblDataset,
    // imgFirmware and lblFirmware must stay the ones the wizard uses.
    for (const QString& kind : {QStringLiteral("Dataset"), QStringLiteral("Firmware")}) {
        auto* icon = place<QLabel>(page, QStringLiteral("img%1").arg(kind), twipsRect(margin, top, 480, 480));
        icon->setPixmap(file.pixmap(ui::twips(480)));
        // The wizard shows the icons once a file has loaded: both for a dataset, only the firmware
        // one for a bezel file.
        icon->hide();
        place<QLabel>(page, QStringLiteral("lbl%1").arg(kind), twipsRect(margin + 600, top, 8000, 480));
        top += 700;
    }
}

void buildChannelPage(QWidget* page)
{
    auto* tree = place<QTreeWidget>(page, QStringLiteral("tvNotes"), twipsRect(margin, 200, fullWidth, 5100));
    tree->setHeaderHidden(true);
    place<QLabel>(page, QStringLiteral("lblTreeHint"), twipsRect(margin, 5350, fullWidth, 300),
                  QStringLiteral("Right-click a channel to change its pulses or move it to another channel."));
}

void buildInterfacePage(QWidget* page)
{
    place<QCheckBox>(page, QStringLiteral("chkKeepInterface"), twipsRect(margin, 200, 2000, 330),
                     QStringLiteral("No Change"));
    auto* list = place<QTreeWidget>(page, QStringLiteral("lv1"), twipsRect(margin, 650, 3300, 4900));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels({QStringLiteral("Interface"), QStringLiteral("Interface Name")});
    // The two columns take 3250 of the list's 3300.
    list->setColumnWidth(0, ui::twips(1000));
    list->setColumnWidth(1, ui::twips(2250));
    auto* options = place<QFrame>(page, QStringLiteral("fraInterfaceOptions"), twipsRect(3650, 650, 5450, 4900));
    buildInterfaceOptions(options);
    // This list overlaps the options frame, which begins at 3650, and is made after it so that it
    // lies on top when shown. It starts hidden, and the wizard hides it again on every Next or
    // Prev step.
    place<QListWidget>(page, QStringLiteral("CCTLevelSec"), twipsRect(3500, 650, 1500, 1200))->hide();
}

void buildBezelPage(QWidget* page)
{
    colourFrame(page, QStringLiteral("Operational"), QStringLiteral("Operational Bezel Colour"),
                {QStringLiteral("Steady"), QStringLiteral("Flash")}, margin, 0);
    // The frames are 4250 wide, so the offset of 4450 leaves 200 between them. The sliders go on
    // from 3, since the first frame took 0 to 2.
    colourFrame(page, QStringLiteral("Disabled"), QStringLiteral("Disabled Bezel Colour"),
                {QStringLiteral("Enable"), QStringLiteral("Disable")}, margin + 4450, 3);
    place<QCheckBox>(page, QStringLiteral("chkStackerFull"), twipsRect(margin, 2950, 4300, 330),
                     QStringLiteral("Display Red Bezel On Stacker Full"));
    place<QCheckBox>(page, QStringLiteral("chkNoteInBezel"), twipsRect(margin + 4450, 2950, 4300, 330),
                     QStringLiteral("Flash bezel when note in bezel"));
    auto* retries = place<QGroupBox>(page, QStringLiteral("fraRejectRetries"), twipsRect(margin, 3400, 3000, 800));
    retries->setTitle(QStringLiteral("Number of reject retries"));
    // Names count from 0 and captions from 1: optRetries2 is the button that reads "3".
    options(retries, QStringLiteral("optRetries"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
            200, 350, 900, true);
    // The group overlaps the machine frame below, so the two must not be shown together.
    retries->hide();

    auto* machine = place<QGroupBox>(page, QStringLiteral("MachineFrame"), twipsRect(margin, 3450, 3400, 900));
    machine->setTitle(QStringLiteral("Select Machine"));
    options(machine, QStringLiteral("optMachine"), {QStringLiteral("TK480"), QStringLiteral("TK480ST")}, 200, 380,
            1500, true);

    // NextPage shows this frame only when the option update function is selected; on the other
    // paths the bezel page is one step before the write page.
    auto* update = place<QFrame>(page, QStringLiteral("OptionUpdateFrame"), twipsRect(margin + 3600, 3450, 5100, 1900));
    update->setFrameShape(QFrame::StyledPanel);
    place<QPushButton>(update, QStringLiteral("bttnCreateOptions"), twipsRect(200, 150, 3000, 500),
                       QStringLiteral("Create Update &Options"));
    pageLayout::progressBar(update, QStringLiteral("prg3"), twipsRect(200, 800, 4700, 300));
    place<QLabel>(update, QStringLiteral("lblOptionUpdate"), twipsRect(200, 1250, 4700, 400));
}

void buildWritePage(QWidget* page)
{
    // The wizard hides this label and the bar below it when the page saves a file instead of
    // writing a card.
    place<QLabel>(page, QStringLiteral("Label1"), twipsRect(margin, 400, fullWidth, 450));
    pageLayout::progressBar(page, QStringLiteral("prg1"), twipsRect(margin, 1000, fullWidth, 330));
    place<QCheckBox>(page, QStringLiteral("chkPin"), twipsRect(margin, 1750, 1500, 380), QStringLiteral("Pin Check"));
    auto* pin = place<QLineEdit>(page, QStringLiteral("txtPin"), twipsRect(margin + 1600, 1720, 1300, 420));
    // QLineEdit cuts longer text to this limit, text set by the program included, so the default
    // PIN has to fit it too.
    pin->setMaxLength(5);
    pin->setText(QString::fromStdString(DefaultPin()));
    pin->setEchoMode(QLineEdit::PasswordEchoOnEdit); // the PIN shows only while it is typed
    place<QPushButton>(page, QStringLiteral("bttnUpdateCard"), twipsRect(margin, 2600, 3600, 560),
                       QStringLiteral("&Update Card"));
}

void buildSdChoicePage(QWidget* page)
{
    place<QLabel>(page, QStringLiteral("lblSdVersion"), twipsRect(margin, 400, fullWidth, 400),
                  QStringLiteral("Please select SD card update version."));
    auto* group = new QButtonGroup(page);
    const QStringList captions = {QStringLiteral("Standard Update"), QStringLiteral("Smart Update for TK480"),
                                  QStringLiteral("Smart Update for TK480ST")};
    // The order must match the numbers ChooseSdUpdate takes: 0 standard, 1 smart for TK480, 2
    // smart for TK480ST. No button is checked here, because Next on this page stays off until a
    // choice is made.
    for (int i = 0; i < captions.size(); ++i)
        group->addButton(place<QRadioButton>(page, QString::fromStdString(indexed(ctl::optSdUpdate, i)),
                                             twipsRect(margin + 300, 1100 + i * 560, 5000, 450), captions[i]));
}

} // namespace cw
