// cardwright-cli library calibration over several visits to one validator: three raw record files, each
// a visit whose record has a gain of its own, imported out of order; the CSV gives the three points in time
// order and --png draws the drift chart at the calibration window's size.
#include "card_maker.h"
#include "reports/calibration_series.h"
#include "reports/log_record.h"
#include "reports/raw_record_file.h"
#include "support/cli_run.h"

#include <gmock/gmock.h>

#include <array>
#include <sstream>

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = cardmaker::Bytes;

std::uint32_t serialOf(const std::uint8_t* b)
{
    return std::uint32_t(b[4]) << 24 | std::uint32_t(b[5]) << 16 | std::uint32_t(b[6]) << 8 | b[7];
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = (v << 8) | std::uint8_t(bytes[at + k]);
    return v;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line.substr(0, line.find('\r')));
    return out;
}

class LibraryDrift : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A record of the card maker's validator that carries a note, and so its primary sensors.
        const Bytes card = cardmaker::MakeLogCard({40, 0, 8190, 1});
        for (std::size_t i = 1; i <= 40 && noteRecord.empty(); ++i) {
            const std::uint8_t* b = &card[i * 1024];
            if (b[8] != 0xFF && b[86] > 0 && plotsCalibration(b[84]))
                noteRecord.assign(b, b + 1024);
        }
        ASSERT_FALSE(noteRecord.empty());
        serial = serialOf(noteRecord.data());
        baseTime = cardmaker::RecordTimeIndex(noteRecord.data());
    }

    // Visit k: the record stamped 5000 later per visit, its first primary sensor at gain setting `setting`,
    // saved under a header that announces one record.
    void writeVisit(int k, std::uint8_t setting)
    {
        Bytes block = noteRecord;
        const std::uint32_t time = baseTime + 5000u * static_cast<std::uint32_t>(k);
        for (int b = 0; b < 4; ++b)
            block[b] = static_cast<std::uint8_t>(time >> (8 * b));
        block[88] = setting; // first primary sensor: gain settings 1 and 2
        block[89] = 0;
        const Bytes oneRecord = cardmaker::MakeLogCard({1, 0, 8190, 1});
        fs::create_directories(dir / ("visit" + std::to_string(k)));
        WriteFile(dir / ("visit" + std::to_string(k)) / "visit.nrc",
                  rawRecordFileBytes(std::span(oneRecord).first(1024), block));
    }

    CliRun run(const std::string& arguments, const std::string& environment = "")
    {
        return RunCli(dir, arguments, "", environment + "CARDWRIGHT_LIBRARY='" + (dir / "library").string() + "' ");
    }

    TempFolder dir;
    Bytes noteRecord;
    std::uint32_t serial = 0;
    std::uint32_t baseTime = 0;
};

TEST_F(LibraryDrift, ThreeVisitsGiveThreePointsInTimeOrderAndAChart)
{
    const std::array<std::uint8_t, 3> settings = {2, 9, 5};
    for (int k = 0; k < 3; ++k)
        writeVisit(k, settings[k]);
    for (int k : {2, 0, 1}) {
        const CliRun imported = run("library import '" + (dir / ("visit" + std::to_string(k))).string() + "'");
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_THAT(imported.out, HasSubstr("new records: 1\n"));
    }

    const CliRun csv = run("library calibration " + std::to_string(serial) + " --sensor 0 --csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = lines(csv.out);
    ASSERT_EQ(rows.size(), 4u) << csv.out;
    EXPECT_EQ(rows[0], "timeIndex,type,firstSeen,pathReading,pathTarget,gain");
    // The sensor area: a gain pair per sensor, then a reading each, then a target each.
    const int sensors = noteRecord[86] + noteRecord[87];
    const int reading = noteRecord[88 + 2 * sensors];
    const int target = noteRecord[88 + 3 * sensors];
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string& row = rows[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(row.rfind(std::to_string(baseTime + 5000u * static_cast<std::uint32_t>(k)) + ",", 0), 0u) << row;
        const std::string tail = "," + std::to_string(reading) + "," + std::to_string(target) + "," +
                                 gainText(sensorGain(settings[static_cast<std::size_t>(k)], 0));
        EXPECT_EQ(row.substr(row.size() - std::min(row.size(), tail.size())), tail) << row;
    }

    const fs::path png = dir / "drift.png";
    const CliRun drawn =
        run("library calibration " + std::to_string(serial) + " --sensor 0 --png '" + png.string() + "'",
            "env -u XDG_RUNTIME_DIR ");
    if (drawn.status == 1 && drawn.err.find("built without Qt") != std::string::npos)
        GTEST_SKIP() << drawn.err;
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    const Bytes bytes = ReadFile(png);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_GT(text.size(), 24u);
    EXPECT_EQ(text.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(text.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(text, 16), 785u); // the calibration window's chart: 11772 x 7452 twips
    EXPECT_EQ(bigEndian(text, 20), 497u);

    const CliRun unwritable = run("library calibration " + std::to_string(serial) + " --sensor 0 --png '" +
                                  (dir / "none" / "drift.png").string() + "'", "env -u XDG_RUNTIME_DIR ");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("cannot write"));
}

} // namespace
} // namespace cw::test
