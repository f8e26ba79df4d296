// File dialog filters: the program's "Description pattern|pattern" form turned into Qt's, and a real
// file dialog of the Qt prompts listing what the filter lets through.
#include "ui/file_filter.h"
#include "ui/qt_prompts.h"

#include "reportviews/modal_script.h"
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

} // namespace
} // namespace cw::ui
