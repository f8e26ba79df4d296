// The main window's way into the validator history: the page-0 button opens the window with neither
// programmer nor card, on the library in the data folder (here new, and so empty, which the window says).
// The window test's own QApplication (qt_test_main) outlives the charts this window draws.
#include "support/offline_window.h"
#include "reports/views/frm_validator_history.h"

#include <QAbstractButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace cw {
namespace {

class HistoryEntry : public ::testing::Test, protected test::OfflineWindow {
protected:
    void SetUp() override
    {
        ::unsetenv("CARDWRIGHT_LIBRARY");
        startWithTables();
    }
    void TearDown() override
    {
        window->ShutDown();
        window.reset();
    }
};

TEST_F(HistoryEntry, PageZeroButtonOpensTheHistoryWithoutAProgrammerOrCard)
{
    ASSERT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), 0);
    auto* button = window->findChild<QAbstractButton*>("bttnValidatorHistory");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    auto* history = window->findChild<frmValidatorHistory*>();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    const std::string status = history->statusText().toStdString();
    EXPECT_NE(status.find("holds no validators yet"), std::string::npos) << status;
    EXPECT_NE(status.find(station.dataFolder.string()), std::string::npos) << status;
    EXPECT_TRUE(prompts.calls.empty());
}

} // namespace
} // namespace cw
