/*
 * Runs a modal form over its own copy of a PayoutDialog. The constructor builds the widgets,
 * connects them and then mirrors the model, in that order, because the later steps find the
 * widgets by objectName. A choice goes into the model, which may change other controls, so mirror
 * then shows the whole model again; typed text goes into the model without a redraw. The caller's
 * device table is handed to the model only in apply.
 */
#include "compose/views/payout_options_dialog.h"

#include "compose/views/model_widgets.h"
#include "reports/views/report_widgets.h"
#include "base/titles.h"
#include "ui/placement.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace cw {

using ui::place;
using ui::twipsRect;

namespace {

constexpr int kWidth = 4800;
constexpr int kHeight = 4500;
// Labels start at 200 and are 1550 wide, so they end at 1750, just left of the fields.
constexpr int kFieldLeft = 1800;

QComboBox* chooser(QWidget* parent, const char* name, const QRect& rect, const std::vector<std::string>& items)
{
    return ui::placeChooser(parent, QString::fromLatin1(name), rect, items);
}

} // namespace

// The model is taken by value, so edits stay in the dialog until they are applied. The table and
// the prompts are held by reference and must outlive it.
PayoutOptionsDialog::PayoutOptionsDialog(PayoutDialog model, PayoutDeviceTable& table, Prompts& prompts,
                                         QWidget* parent)
    : QDialog(parent), model_(std::move(model)), table_(table), prompts_(prompts)
{
    setObjectName(QStringLiteral("dlgPayoutOptions"));
    ui::makeFixedDialog(this, QStringLiteral("Set CC1 Options"), kWidth, kHeight);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    setModal(true);
    build();
    connectControls();
    mirror();
}

void PayoutOptionsDialog::build()
{
    auto* frame = place<QGroupBox>(this, QStringLiteral("fraCC1"), twipsRect(120, 120, 4560, 3600));
    int top = 400;
    // Places a label and returns the field rectangle beside it, then moves top down by 400. The
    // five rows start at 400, 800, 1200, 1600 and 2000, which leaves top at 2400 for the DES key.
    auto row = [&](const char* labelName, const char* caption) {
        place<QLabel>(frame, QString::fromLatin1(labelName), twipsRect(200, top + 30, 1550, 300),
                      QString::fromLatin1(caption));
        const QRect field = twipsRect(kFieldLeft, top, 1500, 330);
        top += 400;
        return field;
    };
    chooser(frame, "cmbAddress", row("lblAddress", "Address"), PayoutAddressItems());
    chooser(frame, "cmbEncryption", row("lblEncryption", "BNV Encryption"), EncryptionItems());
    // Qt cuts text set by code to this length too, so a longer key in the model would show only
    // its first six characters.
    place<QLineEdit>(frame, QStringLiteral("txtKey"), row("lblKey", "BNV Key"))->setMaxLength(6);
    chooser(frame, "cmbChecksum", row("lblChecksum", "Checksum"), ChecksumItems());
    chooser(frame, "cmbSecurity", row("lblSecurity", "Security"), model_.securityItems);
    place<QLineEdit>(frame, QStringLiteral("txtDESKey"), twipsRect(kFieldLeft, top, 2500, 330))->setMaxLength(16);
    // The panel lies over the settings, not over the hopper choice that takes it away again.
    auto* cover = place<QFrame>(frame, QStringLiteral("picCover"), twipsRect(100, 300, 4360, top + 330 - 250));
    cover->setFrameShape(QFrame::NoFrame);
    // A plain frame is transparent; the filled background is what hides the settings. With top at
    // 2400 the panel is 2480 high and reaches 2780, past the DES key's end at 2730 and short of
    // the first radio button at 2950.
    cover->setAutoFillBackground(true);
    cover->raise();
    top += 550;
    place<QRadioButton>(frame, QStringLiteral("optHopper0"), twipsRect(200, top, 4000, 300));
    place<QRadioButton>(frame, QStringLiteral("optHopper1"), twipsRect(200, top + 320, 4000, 300));
    ui::addButton(this, "bttnApply", QStringLiteral("&Apply"), 1500, 3880, 1400, 450)->setDefault(true);
    ui::addButton(this, "bttnCancel", QStringLiteral("&Cancel"), 3120, 3880, 1400, 450);
}

void PayoutOptionsDialog::connectControls()
{
    // The activated signal comes from the user's choice alone, not from mirror setting the index,
    // so the redraw cannot trigger itself.
    auto chosen = [this](const char* name, auto react) {
        auto* box = findChild<QComboBox*>(QString::fromLatin1(name));
        connect(box, &QComboBox::activated, this, [this, box, react] {
            react(box->currentText().toStdString());
            mirror();
        });
    };
    chosen("cmbAddress", [this](const std::string& text) { model_.address.caption = text; });
    chosen("cmbEncryption", [this](const std::string& text) { model_.ChooseEncryption(text); });
    chosen("cmbChecksum", [this](const std::string& text) { model_.checksum.caption = text; });
    chosen("cmbSecurity", [this](const std::string& text) { model_.ChooseSecurity(text); });
    // The lambda keeps a reference to the control, so only members of model_, which live as long
    // as the dialog, may be passed.
    auto typed = [this](const char* name, Control& control) {
        connect(findChild<QLineEdit*>(QString::fromLatin1(name)), &QLineEdit::textEdited, this,
                [&control](const QString& text) { control.caption = text.toStdString(); });
    };
    typed("txtKey", model_.key);
    typed("txtDESKey", model_.desKey);
    // 0 is the button shown from hopperEnable, 1 the one shown from hopperDisable. Qt does not
    // emit clicked for setChecked, so mirror does not come back here.
    for (int disable = 0; disable < 2; ++disable) {
        connect(findChild<QRadioButton*>(QStringLiteral("optHopper%1").arg(disable)), &QRadioButton::clicked, this,
                [this, disable] {
                    model_.ChooseHopper(disable == 1);
                    mirror();
                });
    }
    connect(findChild<QPushButton*>(QStringLiteral("bttnApply")), &QPushButton::clicked, this,
            &PayoutOptionsDialog::apply);
    connect(findChild<QPushButton*>(QStringLiteral("bttnCancel")), &QPushButton::clicked, this, &QDialog::reject);
}

void PayoutOptionsDialog::mirror()
{
    findChild<QGroupBox*>(QStringLiteral("fraCC1"))->setTitle(QString::fromStdString(model_.frameCaption));
    // The pairs refer to the model's controls instead of copying them. Labels not listed here keep
    // the text that build gave them.
    const std::pair<const char*, const Control&> controls[] = {
        {"cmbAddress", model_.address},     {"cmbEncryption", model_.encryption}, {"lblKey", model_.lblKey},
        {"txtKey", model_.key},             {"cmbChecksum", model_.checksum},     {"lblSecurity", model_.lblSecurity},
        {"cmbSecurity", model_.security},   {"txtDESKey", model_.desKey},         {"optHopper0", model_.hopperEnable},
        {"optHopper1", model_.hopperDisable}, {"picCover", model_.cover},
    };
    for (const auto& [name, control] : controls)
        ui::showControl(findChild<QWidget*>(QString::fromLatin1(name)), control);
}

void PayoutOptionsDialog::apply()
{
    if (const std::optional<std::string> refusal = model_.Apply(table_)) {
        prompts_.message(*refusal, productTitle, Icon::Warning);
        return;
    }
    accept();
}

} // namespace cw
