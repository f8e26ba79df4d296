// The packet log window, offscreen: its decode into the view, the line filter, Find and "Save as text".
#include "card_maker.h"
#include "reports/packet_log_decode.h"
#include "reports/views/frm_packet_log.h"
#include "reports/views/packet_log_view.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace cw::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes recorded(cardmaker::Protocol protocol, int records)
{
    const Bytes card = cardmaker::MakePacketLogCard({protocol, records});
    return Bytes(card.begin() + 1024, card.begin() + 1024 + records * 1024);
}

// The view holds rows without CR.
QString viewText(const std::string& text)
{
    return QString::fromLatin1(text).remove(QLatin1Char('\r'));
}

class PacketLogWindow : public ::testing::Test {
protected:
    // Opens the window on data and waits until all of its text is in the view.
    void open(Bytes data, int displayType)
    {
        window = std::make_unique<frmPacketLog>(std::move(data), displayType, prompts, &parent);
        QSignalSpy loaded(window.get(), &frmPacketLog::loaded);
        window->show();
        ASSERT_TRUE(loaded.wait(10000));
    }
    template <class W>
    W* child(const char* name)
    {
        auto* w = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString shown() { return QString::fromStdString(child<PacketLogView>("txtLog")->text()); }
    void chooseLines(int index)
    {
        QSignalSpy loaded(window.get(), &frmPacketLog::loaded);
        QComboBox* filter = child<QComboBox>("cmbShow");
        filter->setCurrentIndex(index);
        emit filter->activated(index);
        ASSERT_TRUE(loaded.wait(10000));
    }

    TempFolder dir;
    ScriptedPrompts prompts;
    QWidget parent;
    std::unique_ptr<frmPacketLog> window;
};

TEST_F(PacketLogWindow, ShowsTheDecodedTextOfItsDisplayType)
{
    parent.setWindowIcon(QIcon(QPixmap(16, 16)));
    const struct {
        cardmaker::Protocol protocol;
        int displayType;
        PacketLogMode mode;
        std::string modeName; // as the main window offers it, in the caption
    } cases[] = {{cardmaker::Protocol::Vlp, 1, PacketLogMode::Vlp, "VLP data"},
                 {cardmaker::Protocol::CcTalk, 2, PacketLogMode::CcTalk, "CCT data"},
                 {cardmaker::Protocol::Mdb, 3, PacketLogMode::Mdb, "MDB data"},
                 {cardmaker::Protocol::Mdb, 4, PacketLogMode::Raw, "Raw data"},
                 {cardmaker::Protocol::Vlp, 0, PacketLogMode::Raw, "Raw data"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayType);
        const Bytes data = recorded(c.protocol, 4);
        open(data, c.displayType);
        EXPECT_EQ(window->windowTitle().toStdString(), "Serial comunications log \u2014 " + c.modeName);
        EXPECT_EQ(window->windowIcon().cacheKey(), parent.windowIcon().cacheKey());
        EXPECT_EQ(window->mode(), c.mode);
        const std::string text = decodePacketLog(data, c.mode);
        EXPECT_EQ(window->text(), text);
        // A raw line of 4096 bytes is folded into rows; the other modes' lines are short enough as they are.
        if (c.mode == PacketLogMode::Raw) {
            EXPECT_EQ(shown().remove(QLatin1Char('\n')), viewText(text));
            EXPECT_EQ(child<PacketLogView>("txtLog")->rowText(0).size(), 96u);
            // The status line counts the rows it shows: 4096 bytes of three characters, 96 to a row.
            EXPECT_EQ(child<QLabel>("lblStatus")->text().toStdString(), c.modeName + ": 4096 bytes, 128 lines");
        } else {
            EXPECT_EQ(shown(), viewText(text));
        }
        EXPECT_FALSE(child<QProgressBar>("prgDecode")->isVisible());
        EXPECT_TRUE(child<QAbstractButton>("bttnSaveText")->isEnabled());
        EXPECT_EQ(child<QComboBox>("cmbShow")->isEnabled(), c.mode != PacketLogMode::Raw);
        EXPECT_TRUE(child<QLabel>("lblStatus")->text().contains(QStringLiteral("4096 bytes")));
    }
}

TEST_F(PacketLogWindow, AnImageWithoutFramesShowsAnEmptyWindow)
{
    open(Bytes(2048, 0x55), 1);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(window->text(), "");
    EXPECT_EQ(child<QLabel>("lblStatus")->text(), "VLP data: 2048 bytes, 0 lines");
}

TEST_F(PacketLogWindow, ShowsHostOrSlaveLinesOnly)
{
    const Bytes data = recorded(cardmaker::Protocol::Vlp, 2);
    open(data, 1);
    const std::string all = decodePacketLog(data, PacketLogMode::Vlp);
    const struct {
        int index;
        PacketLogLines lines;
        const char* every;
    } cases[] = {{1, PacketLogLines::Host, "Host "}, {2, PacketLogLines::Slave, nullptr}, {0, PacketLogLines::All, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        chooseLines(c.index);
        const std::string expected = packetLogLines(all, c.lines);
        EXPECT_EQ(window->text(), expected);
        EXPECT_EQ(shown(), viewText(expected));
        if (c.every) {
            for (const QString& line : shown().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                ASSERT_TRUE(line.startsWith(QLatin1String(c.every))) << line.toStdString();
        }
    }
    EXPECT_EQ(window->text(), all);
}

TEST_F(PacketLogWindow, FindGoesRoundBothWays)
{
    // Three slave lines; the reply codes tell them apart.
    Bytes data;
    for (std::uint8_t code : {0xF1, 0xF2, 0xF3})
        data.insert(data.end(), {0x7F, 0x01, 0x00, code, 0x00, 0x01, 0x00, 0x00, 0x00});
    open(data, 1);
    QLineEdit* find = child<QLineEdit>("txtFind");
    PacketLogView* log = child<PacketLogView>("txtLog");
    const auto line = [log] { return std::string(log->rowText(log->currentRow()).substr(0, 21)); };
    const auto marked = [log] { return log->text().substr(log->matchOffset(), 4); };

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence::Find);
    EXPECT_TRUE(find->hasFocus());

    find->setText(QStringLiteral("00 f")); // any case
    const char* forward[] = {"Slave -> 7F 01 00 F1 ", "Slave -> 7F 01 00 F2 ", "Slave -> 7F 01 00 F3 ",
                             "Slave -> 7F 01 00 F1 "};
    for (const char* expected : forward) {
        ASSERT_TRUE(window->findNext());
        EXPECT_EQ(line(), expected);
        EXPECT_EQ(marked(), "00 F");
    }
    ASSERT_TRUE(window->findNext(true)); // back round the start
    EXPECT_EQ(line(), "Slave -> 7F 01 00 F3 ");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(line(), "Slave -> 7F 01 00 F1 ");

    find->setText(QStringLiteral("F4"));
    EXPECT_FALSE(window->findNext());
    EXPECT_EQ(child<QLabel>("lblStatus")->text(), "\"F4\" not found");
    EXPECT_EQ(line(), "Slave -> 7F 01 00 F1 "); // the cursor stays where it was
}

TEST_F(PacketLogWindow, SavesWhatItShowsAsText)
{
    const Bytes data = recorded(cardmaker::Protocol::CcTalk, 2);
    open(data, 2);
    chooseLines(2);
    const std::filesystem::path target = dir / "log.txt";
    WriteFile(target, {'o', 'l', 'd'});
    prompts.paths.push_back(target.string());
    prompts.paths.push_back((dir / "missing" / "log.txt").string());
    child<QAbstractButton>("bttnSaveText")->click();
    const std::string slave = packetLogLines(decodePacketLog(data, PacketLogMode::CcTalk), PacketLogLines::Slave);
    const Bytes saved = ReadFile(target);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), slave);
    EXPECT_TRUE(prompts.messages().empty());

    child<QAbstractButton>("bttnSaveText")->click(); // into a folder that is not there
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.messages()[0].starts_with("Error saving the log as text: \r\nNumber: "));
    EXPECT_EQ(prompts.calls.back().title, "Cardwright");
    EXPECT_EQ(prompts.calls.back().icon, Icon::Warning);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary file left behind

    child<QAbstractButton>("bttnSaveText")->click(); // cancelled
    EXPECT_EQ(prompts.messages().size(), 1u);
}

// A window closed while it still decodes a full card stops its thread and goes at once.
TEST_F(PacketLogWindow, ClosingWhileDecodingStopsTheDecode)
{
    Bytes data = recorded(cardmaker::Protocol::Vlp, 8192);
    window = std::make_unique<frmPacketLog>(std::move(data), 1, prompts, &parent);
    window->show();
    QTest::qWait(50);
    EXPECT_TRUE(window->loading());
    EXPECT_TRUE(child<QProgressBar>("prgDecode")->isVisible());
    EXPECT_FALSE(child<QAbstractButton>("bttnSaveText")->isEnabled());
    EXPECT_EQ(window->text(), "");
    window.reset();
}

} // namespace
} // namespace cw::test

namespace cw::test {
namespace {

// The view's rows come in pieces that need not end at a row's end; whole rows are selected and copied.
TEST(PacketLogViewTest, RowsAcrossPiecesSelectionAndCopy)
{
    PacketLogView view;
    view.resize(400, 200);
    view.show();
    for (const char* piece : {"Host  -> 7F ", "01 \nSlave", " -> 02 \n", "\nlast"})
        view.append(piece);
    ASSERT_EQ(view.rowCount(), 4);
    const char* rows[] = {"Host  -> 7F 01 ", "Slave -> 02 ", "", "last"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(view.rowText(r), rows[r]) << r;
    EXPECT_EQ(view.rowAt(view.text().find("Slave")), 1);
    EXPECT_EQ(view.rowAt(view.text().size() - 1), 3);

    view.setCurrentRow(1);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "Slave -> 02 \n");
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Slave -> 02 \n"));
    QTest::keySequence(&view, QKeySequence::SelectAll);
    EXPECT_EQ(view.selectedText(), view.text());

    ASSERT_TRUE(view.find("SLAVE", false));
    EXPECT_EQ(view.currentRow(), 1);
    ASSERT_TRUE(view.find("slave", true)); // round the start to the only match
    EXPECT_EQ(view.currentRow(), 1);
    EXPECT_FALSE(view.find("7F 02", false));
    EXPECT_EQ(view.matchOffset(), view.text().find("Slave"));

    view.clear();
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(view.selectedText(), "");
}

// A long line is folded into rows; Find finds what stands across a fold, and the match covers exactly
// the text found, part in one row and part in the next.
TEST(PacketLogViewTest, FindFindsAcrossFoldedRows)
{
    PacketLogView view;
    view.resize(400, 200);
    view.show();
    view.append("00 41 80 \n6E 4C 41 \n80 6E 4C \n99 ");
    struct Case {
        const char* wanted;
        bool backward;
        std::size_t at, end; // offsets in the view's text
    };
    const Case cases[] = {
        {"41 80 6E 4C", false, 3, 15},  // folded after "80 "
        {"41 80 6e 4c", false, 16, 28}, // the next one, folded after "41 "; any case
        {"41 80 6E 4C", false, 3, 15},  // round the end
        {"41 80 6E 4C", true, 16, 28},  // backward round the start
        {"4C 99", false, 26, 32},
        {"80 6E", true, 20, 25},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view.find(c.wanted, c.backward)) << c.wanted;
        EXPECT_EQ(view.matchOffset(), c.at) << c.wanted;
        EXPECT_EQ(view.matchEnd(), c.end) << c.wanted;
    }
    EXPECT_EQ(view.currentRow(), 2);
    EXPECT_FALSE(view.find("41 80 6E 4D", false));
    EXPECT_EQ(view.matchOffset(), 20u) << "nothing found leaves the match as it was";
}

} // namespace
} // namespace cw::test
