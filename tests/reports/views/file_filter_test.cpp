// File dialog filters: the program's "Description pattern|pattern" form turned into Qt's, and a real
// file dialog of the Qt prompts listing what the filter lets through.
#include "ui/file_filter.h"
#include "ui/qt_prompts.h"

#include "reports/views/modal_script.h"
#include "support/temp_folder.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace cw::ui {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

struct FilterCase {
    const char* filter;
    const char* qt;
};

const FilterCase kFilterCases[] = {
    {"TK log Records *.nrc|*.nrc", "TK log Records (*.nrc)"},
    {"Log CSV *.csv|*.csv", "Log CSV (*.csv)"},
    {"Self aligning bezel *.rbz|*.rbz|TK480 dataset *.bv1|*.bv1", "Self aligning bezel (*.rbz);;TK480 dataset (*.bv1)"},
    {"Pictures *.bmp;*.gif|*.bmp;*.gif", "Pictures (*.bmp *.gif)"},
    {"Note Data|*.nt1", "Note Data (*.nt1)"},
    {"Text (*.txt)|*.txt", "Text (*.txt)"},
    {"*.nrc|*.nrc", "*.nrc (*.nrc)"},
    {"All files *.*|*.*|Log CSV *.csv|*.csv|dangling", "All files (*.*);;Log CSV (*.csv)"},
    {"Already Qt (*.x)", "Already Qt (*.x)"},
    {"", ""},
};

TEST(FileFilter, PairsBecomeQtNameFilters)
{
    for (const FilterCase& c : kFilterCases)
        EXPECT_EQ(qtNameFilters(c.filter), c.qt) << c.filter;
}

TEST(FileFilter, TypedNameTakesTheChosenFiltersExtension)
{
    const char* both = "TK log Records *.nrc|*.nrc|Log CSV *.csv;*.txt|*.csv;*.txt|All files *.*|*.*";
    const struct {
        const char* path;
        const char* filter;
        std::size_t index;
        const char* expected;
    } cases[] = {
        {"/data/day1", "TK log Records *.nrc|*.nrc", 0, "/data/day1.nrc"},
        {"/data/day1", both, 1, "/data/day1.csv"},            // the first pattern of the chosen filter
        {"/data/day1", both, 2, "/data/day1"},                // "*.*" names no extension
        {"/data/day1", both, 3, "/data/day1"},                // no such filter
        {"/data/day1.bak", "TK log Records *.nrc|*.nrc", 0, "/data/day1.bak"}, // an extension of its own
        {"/data/day1.nrc", "TK log Records *.nrc|*.nrc", 0, "/data/day1.nrc"},
        {"/data.old/day1", "TK log Records *.nrc|*.nrc", 0, "/data.old/day1.nrc"}, // a dot in the folder
        {"/data/.profile", "Note Data *.nt1|*.nt1", 0, "/data/.profile.nt1"},     // a leading dot is no extension
        {"/data/day1", "Pictures *.bmp;*.gif|*.bmp;*.gif", 0, "/data/day1.bmp"},
        {"/data/day1", "Anything|*", 0, "/data/day1"},
        {"/data/day1", "plain text", 0, "/data/day1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withFilterExtension(c.path, c.filter, c.index), c.expected) << c.path << " with " << c.filter;
}

// The names the dialog's file list offers in its folder: files a filter hides are left out of the list,
// or shown greyed out on platforms that prefer that, so only enabled entries count.
std::vector<std::string> listedNames(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    std::vector<std::string> names;
    if (view == nullptr)
        return names;
    QAbstractItemModel* model = view->model();
    if (!QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; }, 5000))
        return names; // the folder shows nothing at all
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (model->flags(index) & Qt::ItemIsEnabled)
            names.push_back(index.data().toString().toStdString());
    }
    return names;
}

struct PromptDialogs : ::testing::Test {
    test::TempFolder dir;
    QtPrompts prompts;

    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        for (const char* name : {"card.nrc", "log.csv", "notes.txt"})
            std::ofstream(dir / name) << "x";
    }
};

TEST_F(PromptDialogs, OpenAndSaveDialogsListTheFilesOfTheirFilter)
{
    struct Seen {
        std::vector<std::string> filters;
        std::vector<std::string> names;
    };
    auto look = [](Seen& seen, const char* choice) {
        return [&seen, choice](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (dialog == nullptr) {
                window->close();
                return;
            }
            for (const QString& filter : dialog->nameFilters())
                seen.filters.push_back(filter.toStdString());
            seen.names = listedNames(dialog);
            // Typed, as selectFile() leaves alone the name field that has the focus.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromLatin1(choice));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept() is protected
        };
    };
    Seen open, save;
    test::ModalScript script({look(open, "card.nrc"), look(save, "new.csv")});

    EXPECT_EQ(prompts.openFile("Open save raw data records", "TK log Records *.nrc|*.nrc", dir.path().string()),
              (dir / "card.nrc").string());
    EXPECT_THAT(open.filters, ElementsAre("TK log Records (*.nrc)"));
    EXPECT_THAT(open.names, ElementsAre("card.nrc"));

    EXPECT_EQ(prompts.saveFile("Save Data as CSV file", "Log CSV *.csv|*.csv|All files *.*|*.*",
                               dir.path().string(), ""),
              (dir / "new.csv").string());
    EXPECT_THAT(save.filters, ElementsAre("Log CSV (*.csv)", "All files (*.*)"));
    EXPECT_THAT(save.names, ElementsAre("log.csv"));
    EXPECT_THAT(script.seen, ElementsAre("QFileDialog:Open save raw data records", "QFileDialog:Save Data as CSV file"));
}

// Saving with no folder given starts in the data folder; "day1" is saved as day1.nrc, which the import
// dialog's "*.nrc" filter then lists.
TEST_F(PromptDialogs, SaveStartsInTheDataFolderAndAddsTheFiltersExtension)
{
    prompts.setDataFolder(dir.path().string());
    std::string startFolder;
    std::vector<std::string> listedOnImport;
    test::ModalScript script({[&](QWidget* window) {
                                  auto* dialog = qobject_cast<QFileDialog*>(window);
                                  ASSERT_NE(dialog, nullptr);
                                  startFolder = dialog->directory().absolutePath().toStdString();
                                  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("day1");
                                  static_cast<QDialog*>(dialog)->accept();
                              },
                              [&](QWidget* window) {
                                  auto* dialog = qobject_cast<QFileDialog*>(window);
                                  ASSERT_NE(dialog, nullptr);
                                  listedOnImport = listedNames(dialog);
                                  window->close();
                              }});
    const auto saved = prompts.saveFile("Save records as raw data", "TK log Records *.nrc|*.nrc", "", "");
    EXPECT_EQ(startFolder, fs::canonical(dir.path()).string());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(fs::path(*saved).filename(), "day1.nrc");
    std::ofstream(*saved) << "x";
    prompts.openFile("Open save raw data records", "TK log Records *.nrc|*.nrc", "");
    EXPECT_THAT(listedOnImport, ::testing::UnorderedElementsAre("card.nrc", "day1.nrc"));
}

} // namespace
} // namespace cw::ui
