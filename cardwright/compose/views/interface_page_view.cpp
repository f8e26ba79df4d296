/*
 * Builds page 7's option controls and keeps them in step with the InterfacePage model. User edits
 * go to the model through the connections made at installation, and mirrorInterfacePage() draws
 * the model back: controls, interface list, then payout lists. Actions that can change what the
 * page shows alter the model first and mirror afterwards. The controls must be built before the
 * actions are installed, since the connections find them by name. Redraws use blocked signals or
 * signals that only a user causes, so drawing does not count as an edit.
 */
#include "compose/views/interface_page_view.h"

#include "compose/cctalk_keys.h"
#include "compose/views/model_widgets.h"
#include "compose/views/payout_options_dialog.h"
#include "reports/views/report_widgets.h"
#include "base/titles.h"
#include "compose/views/page_host.h"
#include "ui/placement.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

namespace cw {

using ui::place;
using ui::twipsRect;

namespace {

// Holds a payout row's device number, which the double click reads back to open the right dialog.
constexpr int kEntryRole = Qt::UserRole;
// In twips, like the other positions here; ui::twips() and twipsRect() convert them.
constexpr int kPayoutTop = 2900;          // the payout frame's top on the page
constexpr int kShortInterfaceList = 2150; // the interface list's height above it

// Gathers what the model's payout calls need from the current work; it is made anew for each call
// and not stored.
PayoutContext payoutContext(PageHost& window)
{
    UpdateWork& work = window.work();
    return {work.payoutDevices, work.dataset, window.dataFolder()};
}

QTreeWidget* list(PageHost& window, const std::string& name)
{
    return window.control<QTreeWidget>(QString::fromStdString(name));
}

// Compares codes and names only, since check marks are set separately. The count is tested first
// so that rows[i] stays within range.
bool sameRows(const QTreeWidget* widget, const std::vector<InterfaceRow>& rows)
{
    if (widget->topLevelItemCount() != static_cast<int>(rows.size()))
        return false;
    for (int i = 0; i < widget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = widget->topLevelItem(i);
        if (item->text(0).toStdString() != rows[i].code || item->text(1).toStdString() != rows[i].name)
            return false;
    }
    return true;
}

// Rows are taken out one by one rather than with clear(): a model reset of lv1 means that another page
// action emptied the list (uploads do), and the model follows that.
void showInterfaceRows(QTreeWidget* widget, const InterfacePage& page)
{
    // setCheckState() emits itemChanged, which connectList() answers with SelectInterface() and
    // another mirror. Unblocked, drawing a check mark would select an interface. The blocker
    // covers the widget but not its model, whose reset signal still gets through.
    const QSignalBlocker quiet(widget);
    // A click on a check box reaches this function from inside itemChanged. Keeping matching rows
    // avoids deleting the item whose signal is still being handled.
    if (!sameRows(widget, page.rows)) {
        while (widget->topLevelItemCount() > 0)
            delete widget->takeTopLevelItem(0);
        for (const InterfaceRow& row : page.rows) {
            auto* item = new QTreeWidgetItem(widget, {QString::fromStdString(row.code), QString::fromStdString(row.name)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    // The widget and the model have the same number of rows by now, whether the rows were kept or
    // rebuilt, so one index serves both.
    for (int i = 0; i < widget->topLevelItemCount(); ++i)
        widget->topLevelItem(i)->setCheckState(0, page.rows[i].checked ? Qt::Checked : Qt::Unchecked);
    widget->clearSelection();
    // A negative selectedRow means no selection; any other value must be a valid row of the list.
    if (page.selectedRow >= 0) {
        widget->setCurrentItem(widget->topLevelItem(page.selectedRow));
        widget->topLevelItem(page.selectedRow)->setSelected(true);
    }
}

// Replaces the rows completely, so no item pointer from before the call may be used after it.
void showPayoutRows(QTreeWidget* widget, const std::vector<PayoutRow>& rows)
{
    widget->clear();
    for (const PayoutRow& row : rows) {
        QStringList cells;
        for (const std::string& cell : row.cells)
            cells << QString::fromStdString(cell);
        auto* item = new QTreeWidgetItem(widget, cells);
        // The device number travels with the row, so opening a dialog does not depend on the row's
        // position or its text.
        item->setData(0, kEntryRole, row.entry);
    }
}

// Check boxes, text boxes and choosers of the page keep the model up to date as the user changes them.
void followEdits(PageHost& window)
{
    UpdateWork& work = window.work();
    // Goes through the model's controls and connects those whose widget is a check box, a text box
    // or a chooser. A missing widget or another kind, such as a label, fails all three casts and
    // is passed over.
    work.interfacePage.controls.forEach([&](const std::string& name, Control&) {
        // connectList() handles this box, because a click on it must go through SetKeepInterface()
        // and redraw the page.
        if (name == ifc::chkKeepInterface)
            return;
        QWidget* widget = window.control(QString::fromStdString(name));
        // The handlers keep the name and look the control up at each event, so they hold no
        // pointer into the model's controls.
        auto model = [&work, name]() { return work.interfacePage.controls.find(name); };
        // clicked, textEdited and activated come from the user's actions and not from
        // setChecked(), setText() or setCurrentIndex(), so mirroring does not write back into the
        // model.
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            QObject::connect(box, &QCheckBox::clicked, window.widget(), [model](bool checked) { model()->checked = checked; });
        else if (auto* text = qobject_cast<QLineEdit*>(widget))
            QObject::connect(text, &QLineEdit::textEdited, window.widget(),
                             [model](const QString& typed) { model()->caption = typed.toStdString(); });
        else if (auto* chooser = qobject_cast<QComboBox*>(widget))
            QObject::connect(chooser, &QComboBox::activated, window.widget(),
                             [model, chooser] { model()->caption = chooser->currentText().toStdString(); });
    });
}

void connectList(PageHost& window)
{
    UpdateWork& work = window.work();
    QTreeWidget* interfaces = list(window, ifc::lv1);
    QObject::connect(interfaces, &QTreeWidget::itemChanged, window.widget(),
                     [&window, &work, interfaces](QTreeWidgetItem* item, int column) {
                         // The check box is in column 0; a change to the name column selects
                         // nothing.
                         if (column != 0)
                             return;
                         // Ticking and unticking both arrive here with just the row number. The
                         // model decides the outcome, and the mirror then corrects the check marks
                         // to match it.
                         work.interfacePage.SelectInterface(interfaces->indexOfTopLevelItem(item),
                                                               payoutContext(window));
                         mirrorInterfacePage(window);
                     });
    // QTreeWidget::clear() resets the model, while taking items out singly only removes rows. That
    // difference lets this handler tell an emptied list from a redraw.
    QObject::connect(interfaces->model(), &QAbstractItemModel::modelReset, window.widget(),
                     [&work] { work.interfacePage.ClearInterfaceList(); });
    QObject::connect(window.control<QCheckBox>(QString::fromStdString(ifc::chkKeepInterface)), &QCheckBox::clicked,
                     window.widget(), [&window, &work](bool checked) {
                         work.interfacePage.SetKeepInterface(checked);
                         mirrorInterfacePage(window);
                     });
}

void connectPayoutLists(PageHost& window)
{
    for (const std::string& name : {ifc::lvValidatorOptions, ifc::lvPayoutOptions})
        QObject::connect(list(window, name), &QTreeWidget::itemDoubleClicked, window.widget(),
                         [&window](QTreeWidgetItem* item) {
                             // The dialog's redraw replaces the rows, so it opens once the click is over.
                             const int entry = item->data(0, kEntryRole).toInt();
                             // Only the number goes into the delayed call, because the item may
                             // have been deleted by the time it runs.
                             QTimer::singleShot(0, window.widget(), [&window, entry] { openPayoutDialog(window, entry); });
                         });
    window.setAction(QString::fromStdString(ifc::bttnLoadSavedOptions), [&window] {
        UpdateWork& work = window.work();
        // A returned text is a problem to report. The page is redrawn either way, so it shows what
        // the model holds after a failed load too.
        if (const std::optional<std::string> problem = work.interfacePage.LoadSavedOptions(payoutContext(window)))
            window.prompts().message(*problem, productTitle, Icon::Warning);
        mirrorInterfacePage(window);
    });
}

// Settings that were not used are told once the window shows, like the other start-up messages.
void tellRefusedSettings(PageHost& window, const std::vector<std::string>& refused)
{
    if (refused.empty())
        return;
    // The messages are captured by value: the caller's list is gone when the timer fires.
    QTimer::singleShot(0, window.widget(), [&window, refused] {
        for (const std::string& message : refused)
            window.prompts().message(message, productTitle, Icon::Warning);
    });
}

QComboBox* chooser(QWidget* parent, const std::string& name, const QRect& rect, const std::vector<std::string>& items)
{
    return ui::placeChooser(parent, QString::fromStdString(name), rect, items);
}

QString arrayName(const std::string& array, int index)
{
    return QString::fromStdString(indexed(array, index));
}

} // namespace

// Page 7's option controls, all of them; which ones show is the interface page model's to say. The
// captions here are the start captions the model gives them as well.
void buildInterfaceOptions(QWidget* frame)
{
    for (int i = 0; i < kOptionBoxes; ++i)
        place<QCheckBox>(frame, arrayName(ifc::op, i), twipsRect(100, 100 + i * 330, 2750, 300));
    place<QLabel>(frame, QString::fromStdString(ifc::lblInhibits), twipsRect(2900, 100, 1800, 250),
                  QStringLiteral("Inhibits"));
    // Four boxes to a column, filled downwards. Box 5 has 5 / 4 = 1 and 5 % 4 = 1, so it sits at
    // left 2900 + 1300 = 4200 and top 380 + 300 = 680, with the caption "Channel 6". The division
    // must come before the multiplication.
    for (int i = 0; i < kInhibitBoxes; ++i)
        place<QCheckBox>(frame, arrayName(ifc::chkInhibit, i),
                         twipsRect(2900 + i / 4 * 1300, 380 + i % 4 * 300, 1300, 280),
                         QStringLiteral("Channel %1").arg(i + 1));

    // The option sets below share the space from here down; the VLP and ccTalk key labels, for
    // example, both sit at 100, 1630. They are readable only while the model shows one of the
    // overlapping sets.
    const int top = 1600;
    for (int i = 0; i < kPulseBoxes; ++i) {
        place<QLabel>(frame, arrayName(ifc::lblPulse, i), twipsRect(100, top + 30 + i * 380, 1700, 300));
        place<QLineEdit>(frame, arrayName(ifc::txtPulse, i), twipsRect(1850, top + i * 380, 800, 330));
    }
    place<QLabel>(frame, QString::fromStdString(ifc::lblVLPAddress), twipsRect(100, top + 30, 1200, 300),
                  QStringLiteral("VLP Address"));
    chooser(frame, ifc::cmbVLPAddress, twipsRect(1350, top, 900, 330), VlpAddressItems());
    place<QCheckBox>(frame, QString::fromStdString(ifc::chkQPAK), twipsRect(100, top + 400, 2000, 300),
                     QStringLiteral("QPAK Enabled"));
    place<QLabel>(frame, QString::fromStdString(ifc::lblCCTKey), twipsRect(100, top + 30, 1300, 300),
                  QStringLiteral("ccTalk Key"));
    // QLineEdit applies the limit to text set by the program as well as to typing, so a longer key
    // would be cut to six characters.
    place<QLineEdit>(frame, QString::fromStdString(ifc::txtCCTKey), twipsRect(1450, top, 1000, 330))->setMaxLength(6);
    place<QLabel>(frame, QString::fromStdString(ifc::lblCCTAddress), twipsRect(100, top + 410, 1300, 300),
                  QStringLiteral("ccTalk Address"));
    place<QLineEdit>(frame, QString::fromStdString(ifc::txtCCTAddress), twipsRect(1450, top + 380, 700, 330));
    // This chooser and the next have the same rectangle, so at most one of them should be visible.
    chooser(frame, ifc::cmbCCTSecurity, twipsRect(2700, top, 1300, 330), CcTalkSecurityItems());
    chooser(frame, ifc::cmbPayoutSecurity, twipsRect(2700, top, 1300, 330), PayoutSecurityItems());

    // The value lists of the loaded dataset (their rows come from the channel page's model).
    auto placeList = [frame](const std::string& name, const QRect& rect, std::initializer_list<ui::ListColumn> columns) {
        ui::addReportList(frame, name.c_str(), columns)->setGeometry(rect);
    };
    placeList(ifc::lvCCTChannels, twipsRect(100, top + 800, 2800, 2400), {{"Ch", 550}, {"ID", 900}, {"Real Value", 1050}});
    placeList(ifc::lvCCTMultipliers, twipsRect(3000, top + 800, 2450, 2400),
              {{"Country", 850}, {"Multiplier", 1000}, {"Dec", 500}});
    placeList(ifc::lvMDB, twipsRect(100, top, 3600, 1400), {{"Parameter", 1900}, {"Value", 1550}});
    placeList(ifc::lvID003, twipsRect(100, top, 2500, 3100), {{"Channel", 1200}, {"ID", 1200}});

    // The ccTalk payout lists take the page's full width under a shortened interface list (see
    // mirrorInterfacePage): seven columns and a 16-digit DES key do not fit beside the list.
    QWidget* page = frame->parentWidget() ? frame->parentWidget() : frame;
    // A child of the page and not of the option frame, so its position is in page coordinates and
    // the frame's edges do not clip it. The controls inside are placed relative to it.
    auto* payout = place<QFrame>(page, QString::fromStdString(ifc::fraPayout), twipsRect(300, kPayoutTop, 8700, 3150));
    // A plain child widget does not paint its background; filling it keeps controls underneath
    // from showing through.
    payout->setAutoFillBackground(true);
    place<QLabel>(payout, QStringLiteral("lblValidatorOptions"), twipsRect(0, 0, 3000, 250),
                  QStringLiteral("Validator Options"));
    ui::addReportList(payout, ifc::lvValidatorOptions.c_str(),
                      {{"Address", 800}, {"BNV Encrypt", 1150}, {"BNV Key", 900}, {"Checksum", 950}, {"DES", 1000},
                       {"DES Key", 2400}})
        ->setGeometry(twipsRect(0, 250, 8700, 650));
    place<QLabel>(payout, QStringLiteral("lblPayoutOptions"), twipsRect(0, 1000, 3000, 250),
                  QStringLiteral("Payout Options"));
    place<QPushButton>(payout, QString::fromStdString(ifc::bttnLoadSavedOptions), twipsRect(6300, 920, 2400, 330),
                       QStringLiteral("&Load saved options"));
    // The seven columns take 8150 of the 8700 twips. The list ends at 1300 + 1850 = 3150, which is
    // the payout frame's full height, so a taller list needs a taller frame.
    ui::addReportList(payout, ifc::lvPayoutOptions.c_str(),
                      {{"Note", 1000}, {"Address", 800}, {"BNV Encrypt", 1150}, {"BNV Key", 900}, {"Checksum", 950},
                       {"Security", 950}, {"DES Key", 2400}})
        ->setGeometry(twipsRect(0, 1300, 8700, 1850));
}

// Hands the loaded codes to the model, which makes the rows; the widget is changed only by the
// mirror.
void showInterfaces(PageHost& window, const std::vector<std::string>& codes)
{
    window.work().interfacePage.FillInterfaceList(codes);
    mirrorInterfacePage(window);
}

// Run once, after the controls are built; a second run would connect the handlers twice. The new
// model is stored before followEdits(), which goes through its controls, and before the first
// mirror. The handlers keep references to the host and its work, so both must outlive the window's
// widget.
void installInterfaceActions(PageHost& window)
{
    UpdateWork& work = window.work();
    const CcTalkKeySettings settings = ReadCcTalkKeySettings();
    work.payoutDevices = PayoutStartValues(settings.keys);
    work.interfacePage = InterfacePage(settings.keys.bnvKey);
    followEdits(window);
    connectList(window);
    connectPayoutLists(window);
    mirrorInterfacePage(window);
    tellRefusedSettings(window, settings.refused);
}

void mirrorInterfacePage(PageHost& window)
{
    const InterfacePage& page = window.work().interfacePage;
    // A model control without a widget is skipped, so the two sets of names need not match
    // completely.
    page.controls.forEach([&window](const std::string& name, const Control& control) {
        if (QWidget* widget = window.control(QString::fromStdString(name)))
            ui::showControl(widget, control);
    });
    QTreeWidget* interfaces = list(window, ifc::lv1);
    showInterfaceRows(interfaces, page);
    // While the payout lists show, the interface list makes room for them.
    const QVariant fullHeight = interfaces->property("fullHeight");
    // The first mirror stores the height the list was built with, before anything shortens it.
    // Without the stored value, the list could not grow back after the payout lists had been
    // shown.
    if (!fullHeight.isValid())
        interfaces->setProperty("fullHeight", interfaces->height());
    const int height = page.controls.fraPayout.visible ? ui::twips(kShortInterfaceList)
                                                       : interfaces->property("fullHeight").toInt();
    interfaces->resize(interfaces->width(), height);
    // An in-place editor of the value lists never outlives a setup of the page: it opens only on a press.
    for (const std::string& name : {ifc::lvMDB, ifc::lvCCTMultipliers})
        if (QTreeWidget* values = list(window, name))
            for (QLineEdit* editor : values->findChildren<QLineEdit*>()) {
                // Hiding drops unfinished text, since the editors commit only on Enter.
                editor->hide();
                editor->clear();
            }
    // Holds one row or none; with none, the draw below empties the list.
    std::vector<PayoutRow> validator;
    if (!page.payoutLists.validator.cells.empty()) // drawn once "CC1" was chosen
        validator.push_back(page.payoutLists.validator);
    showPayoutRows(list(window, ifc::lvValidatorOptions), validator);
    showPayoutRows(list(window, ifc::lvPayoutOptions), page.payoutLists.payouts);
}

// Called after an edit of the dataset, once the tree and the value lists are redrawn. The model
// takes in the changed dataset first, so the mirror draws payout rows that agree with it.
void datasetEdited(PageHost& window)
{
    UpdateWork& work = window.work();
    work.interfacePage.DatasetEdited(payoutContext(window));
    mirrorInterfacePage(window);
}

void openPayoutDialog(PageHost& window, int entry)
{
    UpdateWork& work = window.work();
    // Valid devices run from 0 to kPayoutDevices - 1; any other number is ignored before it can
    // reach the table.
    if (entry < 0 || entry >= kPayoutDevices)
        return;
    PayoutOptionsDialog dialog(PayoutDialog::Open(work.payoutDevices, entry, work.dataset),
                               work.payoutDevices, window.prompts(), window.widget());
    // Without acceptance neither the payout rows nor the page are redrawn.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The rows are made again from the device table before the mirror, which draws only what the
    // model already holds.
    work.interfacePage.ShowPayoutOptions(payoutContext(window));
    mirrorInterfacePage(window);
}

} // namespace cw
