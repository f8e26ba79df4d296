// cardwright-cli as scripts use it, against the simulated KP7: text and --json give the same facts,
// a format logged into a file reads line by line, --quiet keeps to errors, a missing programmer or card
// exits 3, and every program and command says its version and exit codes.
#include "card_maker.h"
#include "station/sim_card.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace cw::test {
namespace {

using kp7sim::Slot;
using Bytes = std::vector<uint8_t>;

// Runs the built programs against a simulated KP7 and checks what scripts depend on: output, exit
// status and files. For the reports, a command runs once as text and once with --json, and the
// text is rebuilt from the document or compared with it row by row. The helpers here cut printed
// text into lines and titled sections; the fixture starts the programs and parses their JSON.
// Later tests cover progress lines, exit codes, versions, and the help compared with the manual
// page.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The lines of a section; none when the text has no such section or it is empty.
std::vector<std::string> section(const std::map<std::string, std::vector<std::string>>& all, const std::string& title)
{
    // The map is const, so a lookup must not add an entry; a missing title gives an empty list,
    // which agrees with an empty JSON array.
    const auto it = all.find(title);
    return it == all.end() ? std::vector<std::string>() : it->second;
}

// "[Title]" lines open sections; the other non-empty lines belong to the last one opened.
std::map<std::string, std::vector<std::string>> sections(const std::string& text)
{
    // Lines ahead of the first title land under the empty title, and a title that comes twice adds
    // to the same list.
    std::map<std::string, std::vector<std::string>> out;
    std::string title;
    for (const std::string& line : lines(text)) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            title = line.substr(1, line.size() - 2);
        else if (!line.empty())
            out[title].push_back(line);
    }
    return out;
}

// Gives an empty string for null, a number or a missing key, so counts need a conversion of their
// own.
std::string str(const QJsonValue& value) { return value.toString().toStdString(); }

// A report row printed as its text, spaces, its value (or the text alone).
void ExpectRowsAgree(const std::vector<std::string>& printed, const QJsonArray& rows, const std::string& where)
{
    // A failed ASSERT leaves only this helper; the calling test carries on with its next
    // comparison.
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(rows.size())) << where;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const std::string text = str(rows[i].toObject()["text"]);
        // A printed line loses its trailing spaces; the document keeps the value as the card holds it. A
        // count is a number in the document, 0 where the printed list leaves it empty; no value is null.
        const QJsonValue v = rows[i].toObject()["value"];
        EXPECT_FALSE(v.isString() && v.toString().isEmpty()) << where << ": an empty value is null";
        std::string value = v.isDouble() ? std::to_string(v.toInteger()) : str(v);
        // For an empty or all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the whole value is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        const std::string& line = printed[static_cast<std::size_t>(i)];
        ASSERT_EQ(line.rfind(text, 0), 0u) << where << ": " << line;
        const std::string rest = line.substr(text.size());
        // A count of zero may be printed as a blank; a printed 0 goes on to the normal comparison.
        if (value == "0" && rest.empty())
            continue;
        if (value.empty()) {
            EXPECT_EQ(rest, "") << where;
            continue;
        }
        // At least one space must part text and value. The check also keeps the subtraction below
        // from wrapping around.
        ASSERT_GE(rest.size(), value.size() + 1) << where << ": " << line;
        EXPECT_EQ(rest.substr(rest.size() - value.size()), value) << where << ": " << line;
        // Only spaces may stand between the two: with value 12 and rest "   12", the first
        // non-space is at 3, which is 5 - 2.
        EXPECT_EQ(rest.find_first_not_of(' '), rest.size() - value.size()) << where << ": " << line;
    }
}

class CliOutput : public SimCard {
protected:
    CliRun Cli(const std::string& arguments, const std::string& program = "cardwright-cli")
    {
        return RunProgram(dir, program, arguments);
    }

    // The JSON document of a run, which must be one object and nothing else.
    QJsonObject Json(const CliRun& run)
    {
        QJsonParseError error;
        // A stray line before or after the object makes the parse fail, so this also shows that
        // nothing else went to standard output.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << run.out;
        EXPECT_TRUE(doc.isObject()) << run.out;
        return doc.object();
    }

    // Quoted, so that a space in the folder's path does not split the argument.
    std::string Path(const std::string& name) { return "'" + (dir / name).string() + "'"; }
};

TEST_F(CliOutput, PortsAndStatusGiveTheSameFactsAsJson)
{
    // Appended behind the simulator's own entry, which therefore stays first in the list.
    std::ofstream(dir / "ports", std::ios::app) << "COM3 /dev/null cp210x\nCOM4 /dev/null ftdi_sio\n";
    const CliRun ports = Cli("ports");
    const CliRun portsJson = Cli("ports --json");
    ASSERT_EQ(ports.status, 0) << ports.err;
    ASSERT_EQ(portsJson.status, 0) << portsJson.err;
    const QJsonObject p = Json(portsJson);
    // Each port is listed with its device path, the programmer port too.
    std::string fromJson;
    // The printed list is rebuilt from the document alone, so a missing port, a wrong field or
    // another order breaks the equality.
    for (const QJsonValue& port : p["ports"].toArray())
        fromJson += str(port.toObject()["entry"]) + "  " + str(port.toObject()["device"]) + "\n";
    fromJson += "Programmer port: " + str(p["programmerPort"]) + "  " + str(p["programmerDevice"]) + "\n";
    EXPECT_EQ(fromJson, ports.out);
    EXPECT_EQ(p["schema"].toInt(), 2);
    EXPECT_EQ(str(p["programmerDevice"]), sim.SlavePath());
    const QJsonObject first = p["ports"].toArray()[0].toObject();
    EXPECT_EQ(str(first["port"]), "COM7");
    EXPECT_EQ(str(first["driver"]), "cdc_acm");
    EXPECT_EQ(str(first["device"]), sim.SlavePath());
    EXPECT_EQ(str(p["ports"].toArray()[1].toObject()["driver"]), "cp210x");

    Insert(Slot::A, cardmaker::MakeLogCard({5}), "card");
    const CliRun status = Cli("status");
    const CliRun statusJson = Cli("status --json");
    ASSERT_EQ(status.status, 0) << status.err;
    ASSERT_EQ(statusJson.status, 0) << statusJson.err;
    const QJsonObject s = Json(statusJson);
    // The text form is the programmer, the card and its kind, then one line for each function.
    std::string expected = str(s["programmer"]) + "\n" + str(s["card"]) + "\n" + str(s["cardKind"]) + "\n";
    for (const QJsonValue& function : s["functions"].toArray())
        expected += str(function) + "\n";
    EXPECT_EQ(expected, status.out);
    EXPECT_EQ(str(s["programmer"]), "KP7 detected on port 7");
    EXPECT_GE(s["functions"].toArray().size(), 2);
    // The card kind and its records are fields, not only prose.
    EXPECT_EQ(s["schema"].toInt(), 2);
    EXPECT_TRUE(s["identified"].toBool());
    EXPECT_EQ(str(s["records"].toObject()["kind"]), "audit-log");
    EXPECT_EQ(s["records"].toObject()["count"].toInt(), 5);

    // Without a card the document still comes, and so does status 3.
    sim.RemoveCard(Slot::A);
    const CliRun empty = Cli("status --json");
    EXPECT_EQ(empty.status, 3);
    EXPECT_EQ(str(Json(empty)["card"]), "Insert a memory card into KP7..");
    EXPECT_EQ(Json(empty)["functions"].toArray().size(), 0);
    // Without a card, records is null rather than an object with count 0.
    EXPECT_TRUE(Json(empty)["records"].isNull());
    EXPECT_FALSE(Json(empty)["identified"].toBool());
}

TEST_F(CliOutput, RecordReportsGiveTheSameFactsAsJson)
{
    Insert(Slot::A, cardmaker::MakeLogCard({60, 0, 8190, 3}), "card");
    // The uploaded file is the input of all the reports below, so the test stops if it is not
    // made.
    ASSERT_EQ(Cli("upload log --out " + Path("log.nrc")).status, 0);

    const CliRun import = Cli("import " + Path("log.nrc"));
    const CliRun importJson = Cli("import " + Path("log.nrc") + " --json");
    ASSERT_EQ(import.status, 0) << import.err;
    const QJsonObject i = Json(importJson);
    EXPECT_EQ(i["records"].toInt(), 60);
    std::string expected = "records: 60\nvalidators: " + std::to_string(i["validators"].toArray().size()) + "\n";
    for (const QJsonValue& serial : i["validators"].toArray())
        expected += "  " + std::to_string(serial.toInteger()) + "\n";
    expected += "record types:\n";
    int counted = 0;
    for (const QJsonValue& type : i["recordTypes"].toArray()) {
        char line[128];
        // The type is padded to 34 columns to match the printed table, so a change of width there
        // must be made here too.
        std::snprintf(line, sizeof line, "  %-34s %d\n", str(type.toObject()["type"]).c_str(),
                      type.toObject()["count"].toInt());
        expected += line;
        counted += type.toObject()["count"].toInt();
    }
    EXPECT_EQ(expected, import.out);
    // The counts by type must add up to the number of records.
    EXPECT_EQ(counted, 60);
    // The card's blank records (serial 0) are no validator.
    EXPECT_EQ(i["validators"].toArray().size(), 2);
    for (const QJsonValue& serial : i["validators"].toArray())
        EXPECT_NE(serial.toInteger(), 0);

    // Once for all validators and once for the second serial listed, which relies on the two
    // validators checked above.
    for (const std::string& group : {std::string("all"), std::to_string(i["validators"].toArray()[1].toInteger())}) {
        const CliRun text = Cli("transactions " + Path("log.nrc") + " --group " + group);
        // Here --json stands before the file, elsewhere at the end; both places must work.
        const CliRun json = Cli("transactions --json " + Path("log.nrc") + " --group " + group);
        ASSERT_EQ(text.status, 0) << text.err;
        ASSERT_EQ(json.status, 0) << json.err;
        const QJsonObject t = Json(json);
        EXPECT_EQ(str(t["group"]), group);
        const std::map<std::string, std::vector<std::string>> printed = sections(text.out);
        ExpectRowsAgree(section(printed, "Overall Stats: Item, Number"), t["overall"].toArray(), "overall " + group);
        ExpectRowsAgree(section(printed, "Cash Transactions: Note-In, Quantity"), t["notesIn"].toArray(),
                        "in " + group);
        ExpectRowsAgree(section(printed, "Cash Transactions: Note-Out, Quantity"), t["notesOut"].toArray(),
                        "out " + group);
        ExpectRowsAgree(section(printed, "Reject Analysis: Reject Reason, Quantity"), t["rejects"].toArray(),
                        "rejects " + group);
        // The overall list keeps its 23 rows for a single validator as well as for all.
        EXPECT_EQ(t["overall"].toArray().size(), 23);
    }
}

TEST_F(CliOutput, StatisticsRecordGivesTheSameFactsAsJson)
{
    // The statistics area of a card: its header block and three records, framed as a raw record file.
    const Bytes card = cardmaker::MakeStatsCard({3});
    // Four blocks of 1024 bytes from offset 20480, the header block and three records, so bytes
    // 20480 to 24575.
    Bytes framed(card.begin() + 20480, card.begin() + 20480 + 4 * 1024);
    // One more block of zeros follows, which makes the file 5120 bytes long.
    framed.resize(framed.size() + 1024, 0);
    WriteFile(dir / "stats.rec", framed);
    const std::string rec = Path("stats.rec");
    for (int record = 0; record < 3; ++record) {
        const CliRun text = Cli("stats-show " + rec + " --record " + std::to_string(record));
        const CliRun json = Cli("stats-show " + rec + " --record " + std::to_string(record) + " --json");
        ASSERT_EQ(text.status, 0) << text.err;
        ASSERT_EQ(json.status, 0) << json.err;
        const QJsonObject s = Json(json);
        EXPECT_EQ(s["record"].toInt(), record);
        // The serial number comes from the document and the title from the text, so finding the
        // section proves that they agree.
        const std::string title = "Card Record results for " + std::to_string(s["serialNumber"].toInteger());
        const std::map<std::string, std::vector<std::string>> printed = sections(text.out);
        ASSERT_TRUE(printed.count(title)) << text.out;
        ExpectRowsAgree(section(printed, title), s["results"].toArray(), title);
        std::vector<std::string> gauges;
        for (const QJsonValue& sensor : s["sensors"].toArray()) {
            const QJsonObject o = sensor.toObject();
            // A ratio is null when there is none, printed as n/a; otherwise it is an object,
            // printed with two decimals and its band in brackets.
            const auto gauge = [](const QJsonValue& v) {
                if (v.isNull())
                    return std::string("n/a");
                char number[32];
                std::snprintf(number, sizeof number, "%.2f", v.toObject()["value"].toDouble());
                return std::string(number) + " (" + str(v.toObject()["band"]) + ")";
            };
            gauges.push_back(std::to_string(o["index"].toInt()) + " " + str(o["caption"]) + ": G " +
                             gauge(o["gainRatio"]) + ", P " + gauge(o["pathRatio"]));
        }
        EXPECT_EQ(gauges, section(printed, "Sensor Performance"));
        // Two empty lists would also be equal, so at least one sensor is required.
        EXPECT_FALSE(gauges.empty());
    }
}

TEST_F(CliOutput, AFormatLoggedToAFileReadsLineByLine)
{
    // Ten bytes of filler, so that the size of 8192 checked below shows that the format really
    // wrote the card.
    const std::filesystem::path card = Insert(Slot::A, Bytes(10, 0x77), "card");
    const CliRun run = Cli("format log --yes");
    ASSERT_EQ(run.status, 0) << run.err;
    // A carriage return redraws a line on a terminal, but in a log file it would run the steps
    // together.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    const std::vector<std::string> logged = lines(run.err);
    for (const std::string& line : logged)
        EXPECT_LT(line.size(), 160u) << line;
    // The question answered by --yes, the tenths of the 64 blocks, the end of the transfer, the result.
    std::vector<std::string> steps;
    // Six characters hold the whole mark, such as "[  0%]". The 64 blocks must yield just eleven
    // of these lines, one for each tenth.
    for (const std::string& line : logged)
        if (line.rfind("[", 0) == 0)
            steps.push_back(line.substr(0, 6));
    EXPECT_EQ(steps, (std::vector<std::string>{"[  0%]", "[ 10%]", "[ 20%]", "[ 30%]", "[ 40%]", "[ 50%]", "[ 60%]",
                                               "[ 70%]", "[ 80%]", "[ 90%]", "[100%]"}))
        << run.err;
    // Guards the indexes below, since size() - 3 would wrap around on a shorter log.
    ASSERT_GE(logged.size(), 3u);
    // Blocks are counted from 0, so number 63 is the last one and already reads 100%.
    EXPECT_EQ(logged[logged.size() - 3], "[100%] Block 63 of 64");
    EXPECT_EQ(logged[logged.size() - 2], "Transfer complete");
    EXPECT_EQ(logged.back(), "Inserted card now formatted for data logging");
    EXPECT_EQ(ReadFile(card).size(), 8192u);

    // --quiet: the card is written, nothing is said.
    WriteFile(card, Bytes(10, 0x77));
    const CliRun quiet = Cli("--quiet format packet-log --yes");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(ReadFile(card).size(), 8192u);

    Insert(Slot::A, cardmaker::MakeLogCard({12}), "log");
    // Here --quiet follows the command, while above it came before it.
    const CliRun upload = Cli("upload log --out " + Path("x.nrc") + " --quiet");
    EXPECT_EQ(upload.status, 0) << upload.err;
    EXPECT_EQ(upload.out + upload.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir / "x.nrc"));
}

TEST_F(CliOutput, NoProgrammerOrNoCardExitsThree)
{
    // A programmer without a card.
    EXPECT_EQ(Cli("format log --yes").status, 3);
    const CliRun upload = Cli("upload log --out " + Path("x.nrc"));
    EXPECT_EQ(upload.status, 3);
    EXPECT_NE(upload.err.find("no card in the programmer"), std::string::npos) << upload.err;
    EXPECT_EQ(Cli("status").status, 3);

    // No programmer at all.
    WriteFile(dir / "ports", {});
    EXPECT_EQ(Cli("format stats --yes").status, 3);
    EXPECT_EQ(Cli("upload stats --out " + Path("x.json")).status, 3);
    EXPECT_EQ(Cli("status").status, 3);
    // The image exists, so the download cannot fail for want of its file.
    WriteFile(dir / "image.bin", Bytes(384, 0x44));
    EXPECT_EQ(Cli("download " + Path("image.bin")).status, 3);
    // The refused upload must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.nrc"));

    // A wrong card is a failed action, not a missing one.
    ASSERT_TRUE(sim.WritePortMap((dir / "ports").string(), kPort));
    Insert(Slot::A, cardmaker::MakeStatsCard({2}), "card");
    EXPECT_EQ(Cli("upload log --out " + Path("x.nrc")).status, 1);
}

TEST_F(CliOutput, EveryProgramSaysItsVersion)
{
    for (const char* program : {"cardwright-cli", "kp7sim", "cardmaker", "cardwright"}) {
        // CW_BIN_DIR must be set in the environment: getenv gives null otherwise, and a path
        // cannot be built from null.
        if (!std::filesystem::exists(std::filesystem::path(std::getenv("CW_BIN_DIR")) / program))
            continue; // the window program is not built without Qt
        const CliRun run = Cli("--version", program);
        EXPECT_EQ(run.status, 0) << program;
        // The entire output is compared, so scripts can rely on one line with the name, a space
        // and the version.
        EXPECT_EQ(run.out, std::string(program) + " " + CW_PROJECT_VERSION + "\n") << program;
    }
}

TEST_F(CliOutput, EveryCommandListsItsExitCodes)
{
    const CliRun help = Cli("--help");
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> commands;
    bool inList = false;
    // Commands stand between the "commands:" line and the next empty one, indented by two columns.
    // For "  ports  ..." the next space is at 7, so 7 - 2 = 5 characters are taken.
    for (const std::string& line : lines(help.out)) {
        if (line == "commands:")
            inList = true;
        else if (line.empty())
            inList = false;
        else if (inList)
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // Keeps the loops below from passing merely because the list was read wrongly and came out
    // short.
    ASSERT_GE(commands.size(), 12u) << help.out;
    const std::string codes = "Exit status:\n  0  done\n  1  the action failed\n  2  bad arguments\n";
    // The commands that may exit 3. A command that starts or stops needing the programmer must be
    // changed here, in its help and in the manual.
    const std::set<std::string> programmer = {"format", "upload", "status", "download", "update-card", "option-card", "udev-rule"};
    for (const std::string& command : commands) {
        const CliRun run = Cli(command + " --help");
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(codes), std::string::npos) << command << "\n" << run.out;
        // Compares two truth values, so it fails when the line is missing and also when a command
        // lists it needlessly.
        EXPECT_EQ(run.out.find("3  no programmer or no card") != std::string::npos, programmer.count(command) != 0)
            << command;
    }

    // The manual page describes every command and names those that exit 3.
    std::ifstream manFile(std::filesystem::path(std::getenv("CW_SOURCE_DIR")) / "docs/man/cardwright-cli.1");
    // An unreadable file yields an empty string, which the next check catches.
    const std::string man((std::istreambuf_iterator<char>(manFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(man.empty());
    const std::size_t exitStatus = man.find(".SH EXIT STATUS");
    ASSERT_NE(exitStatus, std::string::npos);
    // The search for the next heading starts one character on, so as not to find this one again.
    // If no heading follows, the length is huge and substr stops at the end of the text.
    const std::string exitSection = man.substr(exitStatus, man.find(".SH", exitStatus + 1) - exitStatus);
    const std::size_t code3 = exitSection.find(".B 3\n");
    ASSERT_NE(code3, std::string::npos);
    // Cut at the next .TP, so that commands named under another exit code do not count.
    const std::string exit3 = exitSection.substr(code3, exitSection.find(".TP", code3) - code3);
    for (const std::string& command : commands) {
        // The space after the name keeps a longer command with the same beginning from matching.
        EXPECT_NE(man.find("\n.B " + command + " "), std::string::npos) << command << " is not in the manual";
        EXPECT_EQ(exit3.find(".BR " + command + " ") != std::string::npos, programmer.count(command) != 0)
            << command;
    }
}

} // namespace
} // namespace cw::test
