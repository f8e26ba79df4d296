#include "reports/views/frm_log_select_serial.h"

#include "reports/views/report_widgets.h"
#include "ui/anchors.h"
#include "ui/twips.h"

#include <QLabel>
#include <QListWidget>

namespace cw {

frmLogSelectSerial::frmLogSelectSerial(std::span<const std::uint32_t> serialNumbers, std::string& recordGroup,
                                       QWidget* parent, bool offerAll)
    : QDialog(parent)
    , recordGroup_(recordGroup)
    , list_(new QListWidget)
{
    setObjectName(QStringLiteral("frmLogSelectSerial"));
    ui::makeReportDialog(this, QStringLiteral("Select Data"), 3465, 4290);

    QGroupBox* frame = ui::addFrame(this, QString(), 120, 120, 3252, 3372);
    ui::anchors(this).add(frame, ui::kGrow);
    auto* label = new QLabel(QStringLiteral("Select record group required"), frame);
    label->setObjectName(QStringLiteral("Label1"));
    label->move(ui::twips(240), ui::twips(360));
    list_->setParent(frame);
    list_->setObjectName(QStringLiteral("List1"));
    ui::placeTwips(list_, 240, 720, 2652, 2205);
    ui::anchors(frame).add(list_, ui::kGrow);

    if (offerAll)
        list_->addItem(QStringLiteral("Show All"));
    for (std::uint32_t serial : serialNumbers)
        list_->addItem(QString::number(serial));
    // The first entry would look chosen anyway (the list's current row when it takes the focus); selecting
    // it makes OK right away mean "Show All", as it looks, rather than an empty group of no records.
    list_->setCurrentRow(0);

    QPushButton* ok = ui::addButton(this, "bttnOK", QStringLiteral("&OK"), 240, 3720, 1092, 372);
    QPushButton* cancel = ui::addButton(this, "bttnCancel", QStringLiteral("&Cancel"), 2160, 3720, 1092, 372);
    ui::anchors(this).add(ok, ui::kBottom);
    ui::anchors(this).add(cancel, ui::kBottomRight);
    connect(ok, &QPushButton::clicked, this, &frmLogSelectSerial::choose);
    connect(list_, &QListWidget::itemDoubleClicked, this, &frmLogSelectSerial::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmLogSelectSerial::choose()
{
    const QListWidgetItem* item = list_->currentItem();
    recordGroup_ = item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
    accept();
}

// Cancel, Escape and the close box all end here: the user chose nothing, so nothing opens.
void frmLogSelectSerial::reject()
{
    recordGroup_ = kCancelledGroup;
    QDialog::reject();
}

} // namespace cw
