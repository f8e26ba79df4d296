/*
 * Drives the bezel tab of the card options window with clicks, slider moves and key presses, and
 * checks that the widgets, the painted preview and station.bezel agree. The BezelPage fixture
 * builds a new station, worker, scripted colour prompts and window for each test and opens the
 * tab. A Group value carries what differs between the operational and disabled halves, so
 * BezelGroupPage can run one test body on both. The last tests follow the settings further: from
 * the page into card bytes, and from the model back to the page through mirror().
 */
#include "compose/colour_prompts.h"
#include "compose/slider_cases.h"
#include "app/views/frm_card_options.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload sits in the global
// namespace beside QColor. Failed colour comparisons then print as red, green and blue.
inline void PrintTo(const QColor& colour, std::ostream* os)
{
    *os << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ")";
}

namespace cw {
namespace {

struct Group {
    // Middle part of the group's object names; it also names the parameterized tests, so it may
    // hold only letters, digits and underscores.
    const char* key;
    BezelGroup group;
    // The six sliders are numbered through both groups, red, green, blue: 0 to 2 are operational,
    // 3 to 5 disabled.
    int firstSlider;
    BezelColour start;
};

const Group operational = {"Operational", BezelGroup::Operational, 0, {255, 0, 255}};
const Group disabled = {"Disabled", BezelGroup::Disabled, 3, {0, 0, 0}};

void PrintTo(const Group& g, std::ostream* os)
{
    *os << g.key;
}

// Builds an object name from its parts: name("fra", operational, "Cover") gives
// "fraOperationalCover".
QString name(const char* prefix, const Group& g, const char* suffix = "")
{
    return QString::fromLatin1(prefix) + QString::fromLatin1(g.key) + QString::fromLatin1(suffix);
}

class BezelPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback hands the window an empty port list, whatever ports the machine has.
        window = std::make_unique<frmCardOptions>(station, worker, prompts,
                                                  [] { return std::vector<SerialPortValue>{}; });
        window->show();
        // isVisible() is true only when every ancestor is visible too, so the window must be shown
        // and this tab be the current one before a test can see the covers.
        window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(8);
    }
    void TearDown() override
    {
        // ShutDown() runs while the window and everything it was built with still exist; only then
        // is the window destroyed.
        window->ShutDown();
        window.reset();
    }

    template <class W = QWidget>
    W* get(const QString& objectName)
    {
        return window->control<W>(objectName);
    }
    QSlider* slider(int index) { return get<QSlider>(QStringLiteral("sldColour%1").arg(index)); }
    QFrame* preview(const Group& g) { return get<QFrame>(name("pic", g)); }
    QWidget* cover(const Group& g) { return get(name("fra", g, "Cover")); }
    QCheckBox* noChange(const Group& g) { return get<QCheckBox>(name("chk", g, "NoChange")); }

    BezelColour sliders(const Group& g)
    {
        // Reads the colour from the widgets, not from the model, so a test can catch the two
        // drifting apart. The cast keeps the low eight bits, which is exact for 0 to 255.
        BezelColour c{};
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<std::uint8_t>(slider(g.firstSlider + i)->value());
        return c;
    }
    // What the preview shows on screen, read from the middle of its painted image.
    QColor shown(const Group& g)
    {
        // grab() renders the widget at the time of the call, so no pending repaint has to be
        // awaited, and the centre pixel lies clear of the frame's edge.
        QFrame* box = preview(g);
        return box->grab().toImage().pixelColor(box->rect().center());
    }
    // A double click opens the operational colour dialog, a click the disabled one.
    void openColourDialog(const Group& g)
    {
        if (g.group == BezelGroup::Operational)
            QTest::mouseDClick(preview(g), Qt::LeftButton);
        else
            QTest::mouseClick(preview(g), Qt::LeftButton);
    }
    static QColor rgb(const BezelColour& c) { return QColor(c[0], c[1], c[2]); }

    // Members are destroyed in reverse order. The window comes last because it is built from the
    // station, worker and prompts, and the worker follows the two objects it is built from.
    Station station;
    Vlp vlp{"libcardwright-absent.so"};
    test::ColourPrompts prompts;
    ProgrammerWorker worker{vlp, prompts};
    std::unique_ptr<frmCardOptions> window;
};

class BezelGroupPage : public BezelPage, public ::testing::WithParamInterface<Group> {};

// ---- Start state and layout ----

TEST_F(BezelPage, StartsCoveredWithTheStartColoursAndOneRetry)
{
    for (const Group& g : {operational, disabled}) {
        EXPECT_TRUE(noChange(g)->isChecked()) << g.key;
        EXPECT_TRUE(cover(g)->isVisible()) << g.key;
        EXPECT_EQ(sliders(g), g.start) << g.key;
        EXPECT_EQ(shown(g), rgb(g.start)) << g.key;
        EXPECT_TRUE(get<QRadioButton>(name("opt", g, "Mode0"))->isChecked()) << g.key;
    }
    EXPECT_EQ(get<QGroupBox>(QStringLiteral("fraOperationalBezel"))->title(), "Operational Bezel Colour");
    EXPECT_EQ(get<QGroupBox>(QStringLiteral("fraDisabledBezel"))->title(), "Disabled Bezel Colour");
    EXPECT_EQ(get<QRadioButton>(QStringLiteral("optOperationalMode1"))->text(), "Flash");
    EXPECT_EQ(get<QRadioButton>(QStringLiteral("optDisabledMode1"))->text(), "Disable");
    EXPECT_FALSE(get<QCheckBox>(QStringLiteral("chkStackerFull"))->isChecked());
    EXPECT_FALSE(get<QCheckBox>(QStringLiteral("chkNoteInBezel"))->isChecked());
    // isHidden() looks at the widget's own flag, so it holds whatever its ancestors do. The retry
    // choice is hidden, yet its first button is still the checked one.
    EXPECT_TRUE(get(QStringLiteral("fraRejectRetries"))->isHidden());
    EXPECT_TRUE(get<QRadioButton>(QStringLiteral("optRetries0"))->isChecked());
}

TEST_P(BezelGroupPage, CoverLiesOverEverythingButNoChange)
{
    const Group& g = GetParam();
    QWidget* panel = cover(g);
    EXPECT_EQ(static_cast<QFrame*>(panel)->frameShape(), QFrame::NoFrame);
    std::vector<QWidget*> covered = {preview(g), get(name("opt", g, "Mode0")), get(name("opt", g, "Mode1"))};
    for (int i = 0; i < 3; ++i)
        covered.push_back(slider(g.firstSlider + i));
    for (QWidget* w : covered) {
        // geometry() is in the parent's coordinates and the order of children() counts only among
        // siblings, so the two checks below mean something only with a common parent.
        EXPECT_EQ(w->parentWidget(), panel->parentWidget()) << w->objectName().toStdString();
        EXPECT_TRUE(panel->geometry().contains(w->geometry())) << w->objectName().toStdString();
        // A later sibling is drawn over an earlier one.
        const auto siblings = panel->parentWidget()->children();
        EXPECT_LT(siblings.indexOf(w), siblings.indexOf(panel)) << w->objectName().toStdString();
    }
    // The No Change box has to stay clear of the cover, since clicking it is what takes the cover
    // away.
    EXPECT_FALSE(panel->geometry().intersects(noChange(g)->geometry()));
}

// ---- No Change ----

TEST_P(BezelGroupPage, CoverFollowsNoChangeAndRecheckingRestoresTheStartColour)
{
    const Group& g = GetParam();
    noChange(g)->click();
    EXPECT_FALSE(noChange(g)->isChecked());
    EXPECT_FALSE(cover(g)->isVisible());
    EXPECT_FALSE(station.bezel.noChange(g.group));

    // Green starts at 0 in both groups, so 100 gives the second click something to undo:
    // operational goes from {255, 100, 255} back to {255, 0, 255}.
    slider(g.firstSlider + 1)->setValue(100);
    ASSERT_EQ(sliders(g)[1], 100);

    noChange(g)->click();
    EXPECT_TRUE(noChange(g)->isChecked());
    EXPECT_TRUE(cover(g)->isVisible());
    EXPECT_TRUE(station.bezel.noChange(g.group));
    EXPECT_EQ(sliders(g), g.start);
    EXPECT_EQ(shown(g), rgb(g.start));
}

// ---- Sliders ----

TEST_F(BezelPage, EachSliderRepaintsOnlyItsGroupsPreview)
{
    for (const test::SliderCase& c : test::sliderCases) {
        // Both groups are uncovered although one slider moves, so that a change leaking into the
        // other group would show in its colour or preview.
        noChange(operational)->click();
        noChange(disabled)->click();
        slider(c.index)->setValue(test::kSliderValue);
        EXPECT_EQ(station.bezel.operationalColour, c.operational) << c.index;
        EXPECT_EQ(station.bezel.disabledColour, c.disabled) << c.index;
        EXPECT_EQ(shown(operational), rgb(c.operational)) << c.index;
        EXPECT_EQ(shown(disabled), rgb(c.disabled)) << c.index;
        // Back to the start state for the next slider.
        noChange(operational)->click();
        noChange(disabled)->click();
    }
}

TEST_F(BezelPage, KeyboardStepOnASliderReachesTheModel)
{
    noChange(disabled)->click();
    slider(5)->setFocus();
    // Slider 5 is the blue channel of the disabled group. It starts at 0, and one key step makes
    // it 1.
    QTest::keyClick(slider(5), Qt::Key_Right);
    EXPECT_EQ(station.bezel.disabledColour, (BezelColour{0, 0, 1}));
    EXPECT_EQ(shown(disabled), QColor(0, 0, 1));
}

// ---- Colour dialog ----

TEST_P(BezelGroupPage, ColourDialogOpensOnTheGroupsColourAndItsChoiceIsShown)
{
    const Group& g = GetParam();
    const Group& other = g.group == BezelGroup::Operational ? disabled : operational;
    noChange(g)->click();
    // Moves the colour off its start value, so the dialog must open on the current colour. For the
    // operational group {5, 0, 255} is 5 + 65536 * 255 = 16711685; for the disabled one it is 5.
    slider(g.firstSlider)->setValue(5);
    // Red is the low byte, so this answer reads as red 0xAA, green 0xBB, blue 0xCC.
    prompts.colours.push_back(0x00CCBBAA);
    openColourDialog(g);
    EXPECT_EQ(prompts.openedWith, std::vector<std::uint32_t>{5u + 256u * g.start[1] + 65536u * g.start[2]});
    EXPECT_EQ(sliders(g), (BezelColour{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(shown(g), QColor(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(sliders(other), other.start);
    EXPECT_EQ(shown(other), rgb(other.start));
}

TEST_F(BezelPage, SingleClickOnOperationalPreviewOpensNothing)
{
    noChange(operational)->click();
    QTest::mouseClick(preview(operational), Qt::LeftButton);
    EXPECT_TRUE(prompts.openedWith.empty());
}

// The disabled preview reacts to a plain click, and a double click contains one. The whole
// sequence must still open a single dialog.
TEST_F(BezelPage, DoubleClickOnDisabledPreviewOpensOneDialog)
{
    noChange(disabled)->click();
    QFrame* box = preview(disabled);
    // The events Qt delivers for one double click.
    QTest::mousePress(box, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton);
    QTest::mousePress(box, Qt::LeftButton);
    QTest::mouseDClick(box, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton);
    EXPECT_EQ(prompts.openedWith.size(), 1u);
}

TEST_P(BezelGroupPage, CancellingTheColourDialogChangesNothing)
{
    const Group& g = GetParam();
    noChange(g)->click();
    // With 40 in the first channel the colour differs from the start colour, so a cancel that
    // reset the group would be noticed.
    slider(g.firstSlider)->setValue(40);
    const BezelColour before = sliders(g);
    const QColor shownBefore = shown(g);

    prompts.colours.push_back(std::nullopt);
    openColourDialog(g);
    // Without proof that the dialog opened, the comparisons below would also pass if the click had
    // done nothing.
    ASSERT_EQ(prompts.openedWith.size(), 1u);
    EXPECT_EQ(sliders(g), before);
    EXPECT_EQ(shown(g), shownBefore);
    EXPECT_EQ(station.bezel.colour(g.group), before);
}

INSTANTIATE_TEST_SUITE_P(Groups, BezelGroupPage, ::testing::Values(operational, disabled),
                         [](const auto& info) { return std::string(info.param.key); });

// ---- Modes and behaviours into the card bytes ----

TEST_F(BezelPage, ChoicesOnThePageReachTheCardBytes)
{
    // Clearing No Change keeps the colour, so the operational group goes to the card with its
    // start colour 255, 0, 255.
    noChange(operational)->click();
    noChange(disabled)->click();
    get<QRadioButton>(QStringLiteral("optOperationalMode1"))->click();
    get<QRadioButton>(QStringLiteral("optDisabledMode1"))->click();
    get<QCheckBox>(QStringLiteral("chkStackerFull"))->click();
    get<QCheckBox>(QStringLiteral("chkNoteInBezel"))->click();
    // Slider 4 is the green channel of the disabled group and ends up in byte 202.
    slider(4)->setValue(9);

    std::vector<std::uint8_t> block(4096, 0);
    PutBezelBytes(station.bezel, block, false);
    const std::vector<std::uint8_t> bytes174to178(block.begin() + 174, block.begin() + 179);
    const std::vector<std::uint8_t> bytes200to203(block.begin() + 200, block.begin() + 204);
    // In order: one retry, 128 for Flash, then the operational red, green and blue.
    EXPECT_EQ(bytes174to178, (std::vector<std::uint8_t>{1, 128, 255, 0, 255}));
    EXPECT_EQ(bytes200to203, (std::vector<std::uint8_t>{0, 0, 9, 0}));
    // Both behaviours share this byte: 0x40 for the full stacker plus 0x80 for the note in the
    // bezel.
    EXPECT_EQ(block[210], 0xC0);
}

TEST_F(BezelPage, PageFollowsSettingsChangedElsewhere)
{
    station.bezel.operationalNoChange = false;
    station.bezel.operationalColour = {1, 2, 3};
    station.bezel.operationalMode = OperationalMode::Flash;
    station.bezel.noteInBezel = true;
    // The lines above assign the model's fields directly, with no widget involved; mirror() then
    // brings the page into line with them.
    window->mirror();
    EXPECT_FALSE(noChange(operational)->isChecked());
    EXPECT_TRUE(cover(operational)->isHidden());
    EXPECT_EQ(sliders(operational), (BezelColour{1, 2, 3}));
    EXPECT_EQ(shown(operational), QColor(1, 2, 3));
    EXPECT_TRUE(get<QRadioButton>(QStringLiteral("optOperationalMode1"))->isChecked());
    EXPECT_TRUE(get<QCheckBox>(QStringLiteral("chkNoteInBezel"))->isChecked());
}

} // namespace
} // namespace cw
