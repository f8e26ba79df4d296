#include "station/kp7_fixture.h"
#include "station/paths.h"

#include <fstream>

namespace cw {
namespace {

class Cli : public test::Kp7 {
protected:
    // Runs cardwright-cli; standard output and error are kept in out and err.
    int run(const std::string& arguments)
    {
        const std::string command = (test::binDir() / "cardwright-cli").string() + " " + arguments + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int status = std::system(command.c_str());
        out = read("out");
        err = read("err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string read(const std::string& name)
    {
        const std::vector<uint8_t> bytes = test::ReadFile(dir / name);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string out, err;
};

TEST_F(Cli, PortsListsTheFamiliesAndTheProgrammerPort)
{
    std::ofstream(dir / "ports", std::ios::app) << "COM3 /dev/null cp210x\nCOM4 /dev/null ftdi_sio\n";
    EXPECT_EQ(run("ports"), 0) << err;
    EXPECT_EQ(out, "COM7 (BV)\nCOM3 (Hopper)\nCOM4 (KP6)\nProgrammer port: COM7\n");

    test::WriteFile(dir / "ports", {});
    EXPECT_EQ(run("ports"), 0) << err;
    EXPECT_EQ(out, "Programmer port: none\n");
    EXPECT_EQ(run("ports extra"), 2);
}

} // namespace
} // namespace cw
