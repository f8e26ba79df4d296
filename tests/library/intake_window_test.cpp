// The main window (offscreen, on the simulated KP7) puts every upload and every imported file into the
// record library on its worker: nothing is said when that works, and a library that cannot take it is one
// warning after the upload, which still opens its window and keeps its files.
#include "card_maker.h"
#include "library/library.h"
#include "reports/views/frm_log_results.h"
#include "station/qt_app.h"
#include "support/sim_window.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;
using kp7sim::Slot;

constexpr const char* kWarning = "The record library could not take the upload: ";

class LibraryIntakeWindow : public SimWindow {
protected:
    void SetUp() override
    {
        ::unsetenv("CARDWRIGHT_LIBRARY");
        qtApp();
        SimWindow::SetUp();
    }
    void TearDown() override
    {
        SimWindow::TearDown();
        ::unsetenv("CARDWRIGHT_LIBRARY");
    }

    // Uploads the card in slot A through page 3.
    void Upload()
    {
        Tick();
        Click("bttnNav0");
        Click("optionSelect1"); // Upload Log Data
        Click("bttnNav0");
        ASSERT_EQ(CurrentPage(), 3);
        RunAction("bttnUpload");
    }

    std::vector<fs::path> Kept()
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(station.dataFolder / "uploads", ec))
            files.push_back(entry.path());
        return files;
    }

    // The uploads of the library in the data folder: kind, source file, records, new records.
    std::vector<library::Row> Uploads()
    {
        return library::openLibrary(station.dataFolder.string())
            ->connection()
            .query("SELECT kind, source_file, record_count, new_count FROM uploads ORDER BY id");
    }
};

TEST_F(LibraryIntakeWindow, AnUploadAndAnImportAreInTheLibraryWithoutAWord)
{
    Insert(Slot::A, cardmaker::MakeLogCard({8, 0, 8190, 1}), "card");
    Upload();
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{});
    ASSERT_EQ(station.logRecordSet.records.size(), 8u);
    ASSERT_EQ(Kept().size(), 1u);
    std::int64_t records = 0;
    for (const LogRecord& r : station.logRecordSet.records)
        records += r.serialNumber != 0;
    ASSERT_GT(records, 0);

    cardmaker::Bytes saved = cardmaker::MakeLogCard({4, 0, 8190, 1, 9});
    saved.resize(6 * 1024, 0);
    WriteFile(dir / "saved.nrc", saved);
    prompts.paths.push_back((dir / "saved.nrc").string());
    Click("bttnOpenExisting");
    ASSERT_NE(window->findChild<frmLogResults*>(), nullptr);
    worker.runAndWait([](Vlp&) {}); // the import's library job runs behind it
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{});

    const std::vector<library::Row> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0][0].asText(), "log");
    EXPECT_EQ(uploads[0][1].asText(), Kept()[0].string());
    EXPECT_EQ(uploads[0][2].asInt(), records);
    EXPECT_EQ(uploads[0][3].asInt(), records);
    EXPECT_EQ(uploads[1][1].asText(), (dir / "saved.nrc").string());
    EXPECT_GT(uploads[1][3].asInt(), 0);
}

TEST_F(LibraryIntakeWindow, ABrokenLibraryIsAWarningAfterTheUploadWhichStillShowsAndKeepsItsRecords)
{
    WriteFile(dir / "plain-file", {1, 2, 3});
    ::setenv("CARDWRIGHT_LIBRARY", (dir / "plain-file").c_str(), 1);
    Insert(Slot::A, cardmaker::MakeLogCard({5, 0, 8190, 1}), "card");
    Upload();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_THAT(prompts.messages()[0], StartsWith(kWarning));
    EXPECT_EQ(prompts.calls.back().icon, Icon::Warning);
    EXPECT_EQ(Text("lblupload"), "Records uploaded");
    EXPECT_EQ(station.logRecordSet.records.size(), 5u);
    EXPECT_NE(window->findChild<frmLogResults*>(), nullptr);
    EXPECT_EQ(ReadFile(station.dataFolder / "tmpRecords.rec").size(), 7u * 1024u);
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_EQ(ReadFile(Kept()[0]), ReadFile(station.dataFolder / "tmpRecords.rec"));
    EXPECT_EQ(ReadFile(dir / "plain-file"), (std::vector<uint8_t>{1, 2, 3}));

    // Turned off: nothing is tried and nothing said.
    ::setenv("CARDWRIGHT_LIBRARY", "off", 1);
    RunAction("bttnUpload");
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(Kept().size(), 2u);
    EXPECT_FALSE(fs::exists(station.dataFolder / "library.sqlite3"));
    ::setenv("CARDWRIGHT_LIBRARY", (dir / "plain-file").c_str(), 1);

    // An import is told the same way, after its window opened.
    prompts.paths.push_back((station.dataFolder / "tmpRecords.rec").string());
    Click("bttnOpenExisting");
    worker.runAndWait([](Vlp&) {});
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.messages().size(), 2u);
    EXPECT_THAT(prompts.messages()[1], StartsWith(kWarning));
    EXPECT_EQ(station.logRecordSet.records.size(), 5u);
}

} // namespace
} // namespace cw::test
