#include "compose/views/dataset_page.h"

#include "compose/views/interface_page_view.h"

#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"
#include "compose/update_card.h"
#include "base/titles.h"
#include "compose/views/page_host.h"
#include "ui/placement.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cw {


namespace {

// The tree's four images: a validator, a note, a face and a struck-through face.
QIcon nodeIcon(NodeImage image)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case NodeImage::Validator:
        p.setBrush(QColor(0x2d, 0x5d, 0x8f));
        p.drawRoundedRect(2, 1, 12, 14, 2, 2);
        p.fillRect(5, 4, 6, 2, Qt::white);
        break;
    case NodeImage::Note:
        p.setBrush(QColor(0x7c, 0xb3, 0x42));
        p.drawRect(1, 4, 14, 8);
        break;
    case NodeImage::Face:
    case NodeImage::FaceInhibited:
        p.setBrush(QColor(0xf2, 0xb1, 0x34));
        p.drawEllipse(3, 3, 10, 10);
        if (image == NodeImage::FaceInhibited) {
            p.setPen(QPen(QColor(0xc0, 0, 0), 2));
            p.drawLine(2, 14, 14, 2);
        }
        break;
    }
    return QIcon(pixmap);
}

QTreeWidgetItem* treeItem(const TreeNode& node)
{
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(node.text)});
    item->setIcon(0, nodeIcon(node.image));
    item->setData(0, Qt::UserRole, QString::fromStdString(node.key));
    item->setData(0, Qt::UserRole + 1, node.image == NodeImage::Note ? node.channel : 0);
    item->setForeground(0, node.grey ? QColor(128, 128, 128) : QColor(Qt::black));
    for (const TreeNode& child : node.children)
        item->addChild(treeItem(child));
    return item;
}

void fillList(QTreeWidget* view, const std::vector<ListRow>& rows)
{
    if (!view)
        return;
    view->clear();
    for (const ListRow& row : rows) {
        QStringList cells;
        for (const std::string& cell : row.cells)
            cells << QString::fromStdString(cell);
        auto* item = new QTreeWidgetItem(view, cells);
        item->setData(0, Qt::UserRole, QString::fromStdString(row.key));
    }
}

void tell(PageHost& window, const std::string& refusal)
{
    window.prompts().message(refusal, productTitle, Icon::Warning);
}

// Every edit of the dataset ends here: the tree, the value lists and the payout lists show the model.
void edited(PageHost& window)
{
    showDataset(window);
    datasetEdited(window);
}

// Moves a channel, asking first when the target already pays another value.
void moveChannel(PageHost& window, int from, int to)
{
    UpdateWork& work = window.work();
    if (const std::optional<std::string> question = MoveChannelQuestion(work.dataset, from, to))
        if (window.prompts().message(*question, productTitle, Icon::Question, Buttons::YesNoCancelDefaultNo) !=
            Answer::Yes)
            return;
    MovePayoutDevice(work.payoutDevices, work.dataset, from, to);
    MoveChannel(work.dataset, from, to);
    edited(window);
}

// The pulse editor: a box that closes on an accepted count and stays open, its text selected, on a
// refused one.
class PulseEditor : public QDialog {
public:
    PulseEditor(PageHost& window, int channel)
        : QDialog(window.widget()), window_(window), channel_(channel), box_(new QLineEdit(this))
    {
        setObjectName(QStringLiteral("frmPulses"));
        setWindowTitle(QStringLiteral("Change pulses for Channel %1").arg(channel));
        setMinimumWidth(ui::twips(4500)); // room for the title in the window manager's bar
        box_->setObjectName(QStringLiteral("txtPulses"));
        box_->setText(QString::number(window.work().dataset.channelPulses[channel]));
        box_->selectAll();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Pulses for Channel %1:").arg(channel), this));
        layout->addWidget(box_);
        // Enter presses OK (the default button); Escape and Cancel leave the pulses as they were.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("bbPulses"));
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &PulseEditor::commit);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

private:
    void commit()
    {
        const EditRefusal refusal =
            SetChannelPulses(window_.work().dataset, channel_, box_->text().toStdString());
        if (refusal) {
            tell(window_, *refusal);
            box_->selectAll();
            box_->setFocus();
            return;
        }
        edited(window_);
        accept();
    }

    PageHost& window_;
    int channel_;
    QLineEdit* box_;
};

// The in-place editor of the ccTalk country multiplier list and the MDB list: opened by a press on a
// cell past the first column, committed by Enter.
class CellEditor : public QObject {
public:
    CellEditor(PageHost& window, QTreeWidget* view, bool mdb)
        : QObject(view), window_(window), view_(view), mdb_(mdb), box_(new QLineEdit(view->viewport()))
    {
        box_->setObjectName(view->objectName() + QStringLiteral("Editor"));
        box_->hide();
        connect(view, &QTreeWidget::itemPressed, this, &CellEditor::open);
        connect(box_, &QLineEdit::returnPressed, this, &CellEditor::commit);
    }

private:
    void open(QTreeWidgetItem* item, int column)
    {
        box_->hide();
        box_->clear();
        if (!item || column < 1)
            return;
        row_ = view_->indexOfTopLevelItem(item) + 1;
        column_ = column + 1;
        const QRect cell = view_->visualItemRect(item);
        box_->setGeometry(view_->header()->sectionViewportPosition(column), cell.top(),
                          view_->header()->sectionSize(column), cell.height());
        box_->setText(item->text(column));
        box_->show();
        box_->setFocus();
        box_->selectAll();
    }

    void commit()
    {
        DatasetModel& model = window_.work().dataset;
        const std::string text = box_->text().toStdString();
        box_->clear();
        box_->hide();
        const EditRefusal refusal =
            mdb_ ? CommitMdbCell(model, row_, text) : CommitCctCountryCell(model, row_, column_, text);
        if (refusal) {
            tell(window_, *refusal);
            return;
        }
        edited(window_);
    }

    PageHost& window_;
    QTreeWidget* view_;
    bool mdb_;
    QLineEdit* box_;
    int row_ = 0;
    int column_ = 0;
};

// Opened over a channel node; it deletes itself once closed.
void channelMenu(PageHost& window, QTreeWidget* tree, const QPoint& at)
{
    QTreeWidgetItem* item = tree->itemAt(at);
    const int channel = item ? item->data(0, Qt::UserRole + 1).toInt() : 0;
    if (channel == 0)
        return; // only channel nodes have the menu
    auto* menu = new QMenu(tree);
    menu->setObjectName(QStringLiteral("mnuDataset"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QStringLiteral("Change pulses for")), &QAction::triggered, window.widget(),
                     [&window, channel] {
                         // After the menu has closed, so the editor is the only modal window.
                         QTimer::singleShot(0, window.widget(), [&window, channel] { PulseEditor(window, channel).exec(); });
                     });
    QMenu* move = menu->addMenu(QStringLiteral("Change Channel %1 to ").arg(channel));
    for (int to = 1; to <= kChannels; ++to) {
        if (to == channel)
            continue; // a channel is not moved onto itself
        QObject::connect(move->addAction(QStringLiteral("Channel %1").arg(to)), &QAction::triggered, window.widget(),
                         [&window, channel, to] { moveChannel(window, channel, to); });
    }
    menu->popup(tree->viewport()->mapToGlobal(at));
}

} // namespace

void showDataset(PageHost& window)
{
    DatasetModel& model = window.work().dataset;
    // Drawing never writes back: a loaded dataset stays as the file has it until the user edits it.
    const DatasetView view = DrawDataset(model);
    if (auto* tree = window.control<QTreeWidget>(QStringLiteral("tvNotes"))) {
        // A redraw after an edit keeps the channels open that were open; a new file starts collapsed.
        QSet<int> open;
        if (QTreeWidgetItem* old = tree->topLevelItem(0); old && old->data(0, Qt::UserRole).toString() ==
                                                                   QString::fromStdString(view.root.key))
            for (int i = 0; i < old->childCount(); ++i)
                if (old->child(i)->isExpanded())
                    open.insert(old->child(i)->data(0, Qt::UserRole + 1).toInt());
        tree->clear();
        QTreeWidgetItem* root = treeItem(view.root);
        tree->addTopLevelItem(root);
        root->setExpanded(true); // channel nodes start collapsed
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setExpanded(open.contains(root->child(i)->data(0, Qt::UserRole + 1).toInt()));
    }
    fillList(window.control<QTreeWidget>(kCctChannelList), view.cctChannels);
    fillList(window.control<QTreeWidget>(kCctCountryList), view.cctCountries);
    fillList(window.control<QTreeWidget>(kMdbList), view.mdb);
    fillList(window.control<QTreeWidget>(kId003List), view.id003);
}

void installDatasetActions(PageHost& window)
{
    if (auto* tree = window.control<QTreeWidget>(QStringLiteral("tvNotes"))) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(tree, &QWidget::customContextMenuRequested, window.widget(),
                         [&window, tree](const QPoint& at) { channelMenu(window, tree, at); });
    }
    if (auto* countries = window.control<QTreeWidget>(kCctCountryList))
        new CellEditor(window, countries, false);
    if (auto* mdb = window.control<QTreeWidget>(kMdbList))
        new CellEditor(window, mdb, true);
}

} // namespace cw
