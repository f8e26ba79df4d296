// The suppressions of the window tests under ThreadSanitizer (tests/tsan-qt.supp) against a program of
// ours that uses Qt threads: a real race in our code is reported although Qt made the thread and Qt and
// glib frames are on its stacks, and data handed over between our threads with ui/tsan_handover.h is
// not reported.
#include "support/shell_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct ProbeRun {
    int status;
    std::string output;
};

ProbeRun RunProbe(const std::string& mode, const std::string& suppressions)
{
    const std::string command = "TSAN_OPTIONS='suppressions=" + suppressions + "' QT_QPA_PLATFORM=offscreen '" +
                                std::getenv("CW_BIN_DIR") + "/tsan_race_probe' " + mode + " 2>&1";
    ProbeRun run{};
    run.status = cw::test::RunShell(command, run.output);
    return run;
}

std::string WindowSuppressions() { return std::string(std::getenv("CW_SOURCE_DIR")) + "/tests/tsan-qt.supp"; }

constexpr const char* kRaceReport = "WARNING: ThreadSanitizer: data race";

TEST(TsanSuppressions, RaceInOurCodeOnQtThreadIsReported)
{
    const ProbeRun run = RunProbe("race", WindowSuppressions());
    EXPECT_NE(run.output.find(kRaceReport), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("RaceProbeWrite"), std::string::npos) << run.output;
    EXPECT_NE(run.status, 0);
}

// The probe's race does have Qt's frames on its stacks: a module-wide entry, as the file once had, would
// have hidden it. Without this the test above could pass for a probe that never reached Qt.
TEST(TsanSuppressions, ModuleWideEntryWouldHideTheProbesRace)
{
    const std::string file = ::testing::TempDir() + "/module-wide.supp";
    std::ofstream(file) << "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libglib-2.0.so\n";
    const ProbeRun run = RunProbe("race", file);
    EXPECT_EQ(run.output.find(kRaceReport), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(TsanSuppressions, AnnotatedHandOversAreClean)
{
    const ProbeRun run = RunProbe("handover", WindowSuppressions());
    EXPECT_EQ(run.output.find("ThreadSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output, "21 main worker main\n");
    EXPECT_EQ(run.status, 0);
}

} // namespace
