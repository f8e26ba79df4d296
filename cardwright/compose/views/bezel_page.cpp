/*
 * Joins page 8's controls to the run's BezelSettings in both directions. A click or a slider move
 * writes to the settings first, and where other controls depend on the result, mirror() then
 * redraws the page from them. The settings are the only record of the choices; the page object
 * adds just the widget pointers and the state of a half-finished click. mirror() sets widgets in
 * ways that do not call the handlers back, so a redraw cannot be taken for a user's change.
 */
#include "compose/views/bezel_page.h"

#include "compose/bezel_settings.h"
#include "compose/views/page_host.h"

#include <QCheckBox>
#include <QFrame>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <array>

namespace cw {

namespace {

constexpr BezelGroup groups[] = {BezelGroup::Operational, BezelGroup::Disabled};

// The widgets of one group, looked up by name and not deleted here. modes[0] is Steady or Enable
// and modes[1] is Flash or Disable; the sliders follow the order of the colour's components.
struct ColourFrame {
    QCheckBox* noChange = nullptr;
    QWidget* cover = nullptr;
    std::array<QRadioButton*, 2> modes{};
    std::array<QSlider*, 3> sliders{};
    QFrame* preview = nullptr;
};

// The inverse of setMode(): both must give a mode the same button number, or a redraw would select
// the other button.
int modeIndex(const BezelSettings& settings, BezelGroup group)
{
    if (group == BezelGroup::Operational)
        return settings.operationalMode == OperationalMode::Flash ? 1 : 0;
    return settings.disabledMode == DisabledMode::Disable ? 1 : 0;
}

void setMode(BezelSettings& settings, BezelGroup group, int index)
{
    if (group == BezelGroup::Operational)
        settings.operationalMode = index == 0 ? OperationalMode::Steady : OperationalMode::Flash;
    else
        settings.disabledMode = index == 0 ? DisabledMode::Enable : DisabledMode::Disable;
}

// Leaves the widget alone when it already has the colour, which spares a palette change on the
// many redraws that a slider drag causes.
void paintPreview(QFrame* preview, const BezelColour& colour)
{
    const QColor wanted(colour[0], colour[1], colour[2]);
    QPalette palette = preview->palette();
    if (palette.color(QPalette::Window) == wanted)
        return;
    palette.setColor(QPalette::Window, wanted);
    preview->setPalette(palette);
}

// A child of the window's widget, which deletes it. It keeps references to the host and to its
// settings, so both must outlive it.
class BezelPage : public QObject {
public:
    explicit BezelPage(PageHost& window);

    void mirror();

protected:
    // The operational preview opens the colour dialog on a double click, the disabled one on a click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ColourFrame& frame(BezelGroup group) { return frames_[group == BezelGroup::Operational ? 0 : 1]; }
    void connectFrame(BezelGroup group, const QString& key, int firstSlider);
    void pickColour(BezelGroup group);

    PageHost& window_;
    BezelSettings& settings_;
    std::array<ColourFrame, 2> frames_;
    QCheckBox* stackerFull_ = nullptr;
    QCheckBox* noteInBezel_ = nullptr;
    std::array<QRadioButton*, 3> retries_{};
    // True from a left press on the disabled preview until its release or a double click.
    bool disabledPreviewPressed_ = false;
};

BezelPage::BezelPage(PageHost& window)
    : QObject(window.widget()), window_(window), settings_(window.work().bezel)
{
    connectFrame(BezelGroup::Operational, QStringLiteral("Operational"), 0);
    connectFrame(BezelGroup::Disabled, QStringLiteral("Disabled"), 3);

    stackerFull_ = window.control<QCheckBox>(QStringLiteral("chkStackerFull"));
    connect(stackerFull_, &QCheckBox::clicked, this, [this](bool checked) { settings_.stackerFull = checked; });
    noteInBezel_ = window.control<QCheckBox>(QStringLiteral("chkNoteInBezel"));
    connect(noteInBezel_, &QCheckBox::clicked, this, [this](bool checked) { settings_.noteInBezel = checked; });
    // Button i stands for i + 1 retries: optRetries0 stores 1 and optRetries2 stores 3. mirror()
    // subtracts the 1 again.
    for (int i = 0; i < 3; ++i) {
        retries_[i] = window.control<QRadioButton>(QStringLiteral("optRetries%1").arg(i));
        connect(retries_[i], &QRadioButton::clicked, this,
                [this, i] { settings_.rejectRetries = static_cast<std::uint8_t>(i + 1); });
    }

    // mirror() uses the widget pointers unchecked, so it is registered and first run after the
    // lookups above.
    window.whenMirrored(this, [this] { mirror(); });
    mirror();
}

// The key completes the control names, so "Disabled" finds chkDisabledNoChange, optDisabledMode0
// and picDisabled. Sliders are numbered across both groups: with firstSlider 3, the second
// disabled slider is sldColour4, and 4 is also the index that SliderMoved() gets.
void BezelPage::connectFrame(BezelGroup group, const QString& key, int firstSlider)
{
    ColourFrame& f = frame(group);
    f.noChange = window_.control<QCheckBox>(QStringLiteral("chk%1NoChange").arg(key));
    connect(f.noChange, &QCheckBox::clicked, this, [this, group](bool checked) {
        if (group == BezelGroup::Operational)
            settings_.OperationalNoChangeClicked(checked);
        else
            settings_.DisabledNoChangeClicked(checked);
        mirror();
    });
    f.cover = window_.control(QStringLiteral("fra%1Cover").arg(key));
    for (int i = 0; i < 2; ++i) {
        f.modes[i] = window_.control<QRadioButton>(QStringLiteral("opt%1Mode%2").arg(key).arg(i));
        connect(f.modes[i], &QRadioButton::clicked, this, [this, group, i] { setMode(settings_, group, i); });
    }
    for (int i = 0; i < 3; ++i) {
        const int index = firstSlider + i;
        f.sliders[i] = window_.control<QSlider>(QStringLiteral("sldColour%1").arg(index));
        connect(f.sliders[i], &QSlider::valueChanged, this, [this, index](int value) {
            // The cast keeps the low eight bits, so the slider's range has to stay within 0 to
            // 255.
            settings_.SliderMoved(index, static_cast<std::uint8_t>(value));
            mirror();
        });
    }
    f.preview = window_.control<QFrame>(QStringLiteral("pic%1").arg(key));
    // A QFrame has no click signal, so the preview's mouse events are caught by the filter.
    f.preview->installEventFilter(this);
}

void BezelPage::mirror()
{
    for (const BezelGroup group : groups) {
        ColourFrame& f = frame(group);
        const bool noChange = settings_.noChange(group);
        f.noChange->setChecked(noChange);
        // The cover lies over the group while "no change" is on.
        f.cover->setHidden(!noChange);
        f.modes[modeIndex(settings_, group)]->setChecked(true);
        const BezelColour& colour = settings_.colour(group);
        for (int i = 0; i < 3; ++i) {
            // Without the blocker, setValue() would run the slider's handler, which calls
            // SliderMoved() and enters mirror() again from inside this loop.
            const QSignalBlocker quiet(f.sliders[i]);
            f.sliders[i]->setValue(colour[i]);
        }
        paintPreview(f.preview, colour);
    }
    stackerFull_->setChecked(settings_.stackerFull);
    noteInBezel_->setChecked(settings_.noteInBezel);
    // A count outside 1 to 3 has no button: 0 would index before the array and 4 past it. The
    // button chosen earlier then stays selected.
    if (settings_.rejectRetries >= 1 && settings_.rejectRetries <= retries_.size())
        retries_[settings_.rejectRetries - 1]->setChecked(true);
}

// A click is a left press and release on the preview. Qt sends press, release, press, double click,
// release for a double click: the press that a double click ends does not start a click, so a double
// click on the disabled preview opens one dialog. The previews take no other mouse input.
bool BezelPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool operational = watched == frame(BezelGroup::Operational).preview;
    const bool disabled = watched == frame(BezelGroup::Disabled).preview;
    if ((!operational && !disabled) ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick))
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Other buttons are consumed without effect and leave a pending left click as it was.
    if (mouse->button() != Qt::LeftButton)
        return true;

    if (operational) {
        if (type == QEvent::MouseButtonDblClick)
            pickColour(BezelGroup::Operational);
    } else if (type == QEvent::MouseButtonPress) {
        disabledPreviewPressed_ = true;
    } else if (type == QEvent::MouseButtonDblClick) {
        disabledPreviewPressed_ = false;
    } else if (disabledPreviewPressed_) {
        disabledPreviewPressed_ = false;
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so dragging off the preview before letting go cancels the click.
        if (frame(BezelGroup::Disabled).preview->rect().contains(mouse->position().toPoint()))
            pickColour(BezelGroup::Disabled);
    }
    return true;
}

void BezelPage::pickColour(BezelGroup group)
{
    if (settings_.PickColour(group, window_.prompts()))
        mirror();
}

} // namespace

// Call it once the page's controls exist, because the constructor uses them at once. The object is
// not leaked: its parent widget owns it.
void installBezelActions(PageHost& window)
{
    new BezelPage(window);
}

} // namespace cw
