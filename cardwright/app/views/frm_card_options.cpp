#include "app/views/frm_card_options.h"

#include "app/polling.h"
#include "app/startup.h"
#include "base/titles.h"
#include "app/views/card_pages.h"
#include "app/views/update_pages.h"
#include "ui/anchors.h"
#include "ui/placement.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace cw {

using ui::twipsRect;

namespace {

constexpr int windowWidth = 9600;
constexpr int windowHeight = 8100;
constexpr int pollInterval = 500;

// The progress bar and label of each page that runs a card action; a page entered anew shows them idle.
struct PageProgress {
    int page;
    const std::string* bar;
    const std::string* label;
};
const PageProgress pageProgress[] = {
    {page::Format, &ctl::prgFormat, &ctl::lblFormat}, {page::Upload, &ctl::prgUpload, &ctl::lblupload},
    {page::Stats, &ctl::prg4, &ctl::lblStats},        {page::Bezel, &ctl::prg3, &ctl::lblOptionUpdate},
    {page::Write, &ctl::prg1, &ctl::Label1},
};

using PageBuilder = void (*)(QWidget*);
const PageBuilder pageBuilders[pageCount] = {buildStatusPage,  buildFunctionPage, buildFormatPage,
                                             buildUploadPage,  buildStatsPage,    buildDatasetPage,
                                             buildChannelPage, buildInterfacePage, buildBezelPage,
                                             buildWritePage,   buildSdChoicePage};

QColor colourOf(TextColour colour, const QPalette& standard)
{
    switch (colour) {
    case TextColour::Red: return QColor(0xc0, 0x00, 0x00);
    case TextColour::Black: return Qt::black;
    case TextColour::Default: break;
    }
    return standard.color(QPalette::WindowText);
}

void setCaption(QWidget* widget, const QString& caption)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(caption);
}

// An exclusive group will not let its last checked button go; the model may want none checked.
void setChecked(QAbstractButton* button, bool checked)
{
    if (button->isChecked() == checked)
        return;
    QButtonGroup* group = button->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive && !checked)
        group->setExclusive(false);
    button->setChecked(checked);
    if (exclusive && !checked)
        group->setExclusive(true);
}

} // namespace

frmCardOptions::frmCardOptions(Station& station, ProgrammerWorker& worker, Prompts& prompts, PortSource ports,
                               QWidget* parent)
    : QWidget(parent), station_(station), worker_(worker), prompts_(prompts), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("frmCardOptions"));
    setWindowTitle(QString::fromStdString(windowCaption()));
    ui::makeResizable(this, QSize(ui::twips(windowWidth), ui::twips(windowHeight)));
    // The pages grow with the window; the banner spans it and the wizard buttons keep to its corner.
    ui::Anchors& follow = ui::anchors(this);
    follow.add(QStringLiteral("fraBanner"), {0, 0, 1, 0});
    follow.add(QStringLiteral("SSTab1"), ui::kGrow);
    for (const std::string& button : {ctl::next, ctl::prev})
        follow.add(QString::fromStdString(button), ui::kBottomRight);
    buildWindow();
    registerControls(this);
    for (const std::string& name : ctl::declared())
        control(QString::fromStdString(name)); // every control the logic may touch is here
    connectWizard();
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(pollInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { PollProgrammer(); });
    connect(&worker_, &ProgrammerWorker::actionFinished, this, &frmCardOptions::mirror);
    installPageActions(*this);
    mirror();
}

void frmCardOptions::buildWindow()
{
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->setGeometry(twipsRect(120, 1100, windowWidth - 240, 6150));
    for (int i = 0; i < pageCount; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page%1").arg(i));
        pageBuilders[i](page);
        tabs_->addTab(page, QString::number(i));
    }
    tabs_->tabBar()->hide();
    // The banner sits over the top edge of the tab control, where its tab strip would be.
    buildBanner(this, windowWidth);
    auto* prev = ui::place<QPushButton>(this, QString::fromStdString(ctl::prev),
                                        twipsRect(windowWidth - 3900, 7400, 1800, 500), QStringLiteral("<< &Prev"));
    auto* next = ui::place<QPushButton>(this, QString::fromStdString(ctl::next),
                                        twipsRect(windowWidth - 1980, 7400, 1800, 500), QStringLiteral("&Next >>"));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &frmCardOptions::nextClicked);
    connect(prev, &QPushButton::clicked, this, &frmCardOptions::prevClicked);
}

void frmCardOptions::connectWizard()
{
    for (int i = 0; i < functionButtonCount; ++i) {
        auto* option = control<QAbstractButton>(QString::fromStdString(indexed(ctl::optionSelect, i)));
        connect(option, &QAbstractButton::clicked, this, [this, i] {
            station_.wizard.SelectFunction(i);
            mirror();
        });
    }
    for (int i = 0; i < 3; ++i) {
        auto* option = control<QAbstractButton>(QString::fromStdString(indexed(ctl::optSdUpdate, i)));
        connect(option, &QAbstractButton::clicked, this, [this, i] {
            station_.wizard.ChooseSdUpdate(i);
            mirror();
        });
    }
}

QWidget* frmCardOptions::page(int index) const
{
    return tabs_->widget(index);
}

// Windows opened later with this one as their parent (report windows) are not part of it: the walk
// stops at every child that is a window of its own.
void frmCardOptions::registerControls(QWidget* root)
{
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (!widget->objectName().isEmpty() && !controls_.contains(widget->objectName()))
            controls_.insert(widget->objectName(), widget);
        registerControls(widget);
    }
}

void frmCardOptions::whenMirrored(QObject* receiver, std::function<void()> slot)
{
    connect(this, &frmCardOptions::mirrored, receiver, std::move(slot));
}

QWidget* frmCardOptions::control(const QString& name) const
{
    QWidget* widget = controls_.value(name);
    if (!widget)
        qCritical("frmCardOptions has no control named \"%s\"", qPrintable(name));
    return widget;
}

// Only what changed in the model since the last mirror is applied, so a label that a card action wrote
// (progress text, "Transfer complete") keeps its text until the logic itself sets a caption.
void frmCardOptions::applyControl(QWidget* widget, const Control& control, const Control* before)
{
    if (!before || before->visible != control.visible)
        widget->setHidden(!control.visible);
    if (!before || before->enabled != control.enabled)
        widget->setEnabled(control.enabled);
    if (control.caption && (!before || before->caption != control.caption))
        setCaption(widget, QString::fromStdString(*control.caption));
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && control.checked)
        setChecked(button, *control.checked);
    if (qobject_cast<QLabel*>(widget) && (!before || before->colour != control.colour)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colourOf(control.colour, QWidget::palette()));
        widget->setPalette(palette);
    }
}

void frmCardOptions::mirror()
{
    for (const auto& [name, state] : station_.wizard.controls.all()) {
        QWidget* widget = control(QString::fromStdString(name));
        if (!widget)
            continue;
        auto seen = mirrored_.find(name);
        applyControl(widget, state, seen == mirrored_.end() ? nullptr : &seen->second);
        mirrored_[name] = state;
    }
    const int page = station_.wizard.currentPage();
    if (page != tabs_->currentIndex() && !worker_.actionRunning())
        showIdle(page);
    tabs_->setCurrentIndex(page);
    emit mirrored();
}

// What the page's last action left in its bar and label belongs to that action, not to the next visit.
void frmCardOptions::showIdle(int page)
{
    for (const PageProgress& p : pageProgress) {
        if (p.page != page)
            continue;
        // An empty range would draw a busy (or full) bar; an idle one is empty.
        if (auto* bar = control<QProgressBar>(*p.bar)) {
            bar->setRange(0, 1);
            bar->setValue(0);
        }
        if (auto* label = control<QLabel>(*p.label))
            label->clear();
    }
}

void frmCardOptions::CardWriteEnded(bool written)
{
    Wizard& wizard = station_.wizard;
    if (written)
        wizard.CardWritten();
    wizard.ForgetCard();
    mirror();
    // Posted, so the tick goes to the worker once the write's own step has let it go.
    QTimer::singleShot(0, this, [this] {
        if (!shutDown_)
            PollProgrammer();
    });
}

void frmCardOptions::nextClicked()
{
    station_.wizard.NextPage();
    mirror();
}

void frmCardOptions::prevClicked()
{
    const bool check = station_.wizard.PrevPage();
    mirror();
    if (!check)
        return;
    // Back on page 0 from pages that ran without the polling (the SD update file): the card may have
    // changed meanwhile, so it is identified afresh once the polling runs again.
    const bool restartPolling = !polling() && !worker_.actionRunning() && !shutDown_;
    if (restartPolling)
        station_.wizard.state.cardIdentified = false;
    const int port = station_.wizard.state.programmerPort;
    worker_.post([this, port, restartPolling](JobContext& job) -> Finish {
        const CheckResult result = Programmer(job.vlp, job.prompts, port).CheckProgrammer();
        return [this, result, restartPolling] {
            applyCheck(station_.wizard, result);
            station_.wizard.ProgrammerCheckDone(result.ok);
            mirror();
            if (restartPolling && !shutDown_ && !worker_.actionRunning())
                startPolling();
        };
    });
}

void frmCardOptions::setAction(const QString& buttonName, std::function<void()> handler)
{
    auto* button = control<QAbstractButton>(buttonName);
    if (!button)
        return;
    const bool connected = actions_.contains(buttonName);
    actions_.insert(buttonName, std::move(handler));
    if (!connected) {
        connect(button, &QAbstractButton::clicked, this, [this, buttonName] {
            if (auto handler = actions_.value(buttonName))
                handler();
        });
    }
}

bool frmCardOptions::runCardAction(Job job, QProgressBar* bar, QLabel* label, bool keepPolling)
{
    if (worker_.actionRunning()) {
        prompts_.message("Another card action is still running. Please wait until it has finished.", productTitle,
                         Icon::Information);
        return false;
    }
    if (!keepPolling)
        stopPolling();
    return worker_.postAction(
        [this, job = std::move(job)](JobContext& context) -> Finish {
            Finish finish = job(context);
            return [this, finish] {
                if (finish)
                    finish();
                if (!shutDown_)
                    startPolling();
            };
        },
        bar, label);
}

void frmCardOptions::startPolling()
{
    timer_.start();
}

void frmCardOptions::stopPolling()
{
    timer_.stop();
}

bool frmCardOptions::PollProgrammer()
{
    const bool identified = station_.wizard.state.cardIdentified;
    return worker_.postTick([this, identified](JobContext& job) -> Finish {
        const PollObservation seen = observeProgrammer(job.vlp, job.prompts, ports_(), identified);
        return [this, seen] {
            applyPoll(station_, seen);
            mirror();
            // Shown after the labels, which keep the cause in view once the box is closed.
            if (portNotice_.due(seen.check.portFailure))
                prompts_.message(portFailureMessage(*seen.check.portFailure), productTitle, Icon::Warning);
        };
    });
}

void frmCardOptions::StartUp()
{
    if (!station_.dataFolderError.empty())
        prompts_.message(station_.dataFolderError, productTitle, Icon::Warning);
    if (!station_.crc.table)
        prompts_.message(crcTableMissingMessage(station_.crc.error), productTitle, Icon::Warning);
    startPolling();
}

void frmCardOptions::ShutDown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    stopPolling();
    // A library that was never needed is not loaded just to close nothing.
    worker_.runAndWait([](Vlp& vlp) {
        if (vlp.library().loaded())
            vlp.CloseComm();
    });
    emit shutDownDone();
}

// A card action in progress is stopped at its next record or block, on the user's word, before the port
// is closed; otherwise the window stays open and the action goes on.
void frmCardOptions::closeEvent(QCloseEvent* event)
{
    if (!shutDown_ && worker_.actionRunning()) {
        if (prompts_.message("A card action is running. Stop it and quit?", productTitle, Icon::Question,
                             Buttons::YesNo) != Answer::Yes) {
            event->ignore();
            return;
        }
        worker_.requestStop();
    }
    ShutDown();
    event->accept();
}

} // namespace cw
