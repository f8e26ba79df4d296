// update-card, option-card and sd-update against the simulated KP7, run as the user runs them: the card
// the KP7 holds afterwards is the built image and identifies as the card it should be.
#include "cards/card_image.h"
#include "station/programmer.h"
#include "support/cli_run.h"
#include "update_codes.h"
#include "update_file.h"
#include "station/sim_card.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::Slot;

// Runs the command-line program against a simulated KP7 and checks its exit status, what it
// prints, and the bytes it leaves on the card or in the output folder. SetUp writes generated
// input files into the inherited dir, Cardwright runs one command against them, and CardArea and
// Identify read the result back from the image file and from the KP7. In these tests status 0
// means done, 1 a run that was declined or failed, and 2 arguments that were refused. The card is
// a file that stays changed between runs, so a test that writes it inserts fresh bytes before the
// next case.
class UpdateCli : public SimCard {
protected:
    void SetUp() override
    {
        SimCard::SetUp();
        // The update codes get a folder of their own, so that Cardwright can point the program at
        // it and a test can delete one code without touching the datasets.
        std::filesystem::create_directories(dir / "codes");
        for (const std::string& name : cardmaker::UpdateCodeNames())
            WriteFile(dir / "codes" / name, cardmaker::MakeUpdateCode(name));
        // Built with default options, which lets a test rebuild the same bytes later. Its
        // interface is VLP unless a command names another one.
        WriteFile(dir / "eur.bv1", cardmaker::MakeDatasetFile({}));
        cardmaker::DatasetFileOptions cc1;
        // With CC1 among its interfaces this file can reach the detailed --payout rules. On
        // eur.bv1 the option is already refused because the interface is VLP.
        cc1.interfaces = {"VLP", "CC1"};
        WriteFile(dir / "cc1.bv1", cardmaker::MakeDatasetFile(cc1));
        cardmaker::BezelFileOptions bezel;
        bezel.dataLength = 3000;
        WriteFile(dir / "bezel.rbz", cardmaker::MakeBezelFile(bezel));
    }

    // The input text answers the program's questions, one line for each answer. The variable
    // assignment goes in as a prefix to the command: the quotes keep a folder name with spaces in
    // one piece and the trailing space separates it from what follows.
    CliRun Cardwright(const std::string& arguments, const std::string& input = "")
    {
        return RunCli(dir, arguments, input, "CARDWRIGHT_UPDATE_CODES='" + (dir / "codes").string() + "' ");
    }

    // Quoted because the arguments travel as one string, where a space in the folder name would
    // otherwise split the path in two.
    std::string Path(const std::string& name) { return "'" + (dir / name).string() + "'"; }

    // What the KP7 now says of the card in slot A.
    std::string Identify()
    {
        // A new Programmer is made on each call, so nothing remembered about an earlier card can
        // enter the answer. CheckProgrammer has to run first, since it supplies the slots that
        // IdentifyCard looks at. A card without a label gives an empty string, which fails the
        // caller's comparison instead of throwing.
        Programmer programmer(vlp, prompts, kPort);
        const CheckResult check = programmer.CheckProgrammer();
        EXPECT_TRUE(check.ok);
        return programmer.IdentifyCard(check.cardSlots).label.value_or("");
    }

    // The card area of an image file: what the KP7 stores from the card's first byte.
    Bytes CardArea(const std::string& image)
    {
        // The file must hold at least kImageHeaderSize bytes, or the start of the range would lie
        // beyond its end.
        const Bytes bytes = ReadFile(dir / image);
        return Bytes(bytes.begin() + kImageHeaderSize, bytes.end());
    }
};

// Every command runs three times: into an image file, declined at the question, and written with
// --yes. The image comes first because its card area is the expected content for the real write.
TEST_F(UpdateCli, DatasetBezelAndOptionCardsReachTheCardAndIdentify)
{
    const std::filesystem::path card = Insert(Slot::A, Bytes(100, 0x11), "card");
    const struct {
        std::string build, label;
    } cases[] = {
        {"update-card " + Path("eur.bv1") + " --interface CCT --option \"No Escrow Timeout\" --inhibit 2 --pin 12345",
         "Update Card found"},
        {"update-card " + Path("bezel.rbz") + " --operational flash:10,20,30", "Update Card found"},
        {"option-card --machine TK480ST --disabled disable:1,2,3", "Option Update Card found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        const CliRun image = Cardwright(c.build + " --image-out " + Path("image.crd"));
        ASSERT_EQ(image.status, 0) << image.err;
        const Bytes area = CardArea("image.crd");
        EXPECT_EQ(ReadFile(card), Bytes(100, 0x11)) << "--image-out talks to no programmer";

        // The answer n ends the run with status 1, and the filler bytes must still be on the card.
        EXPECT_EQ(Cardwright(c.build, "n\n").status, 1);
        EXPECT_EQ(ReadFile(card), Bytes(100, 0x11));

        const CliRun written = Cardwright(c.build + " --yes");
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_NE(written.err.find("Transfer complete"), std::string::npos) << written.err;
        const Bytes onCard = ReadFile(card);
        // Stops the test if the card is shorter than the image, since the slice below would then
        // read past the end. A longer card is accepted, and just its leading bytes are compared.
        ASSERT_GE(onCard.size(), area.size());
        EXPECT_EQ(Bytes(onCard.begin(), onCard.begin() + static_cast<std::ptrdiff_t>(area.size())), area);
        EXPECT_EQ(Identify(), c.label);
        // Puts the filler back under the same file name. Without it the next case would find this
        // case's update card where it expects 100 bytes of 0x11.
        Insert(Slot::A, Bytes(100, 0x11), "card");
    }
}

// A card image and an SD file made from an unedited file carry its dataset byte for byte.
TEST_F(UpdateCli, AnUneditedDatasetIsCarriedAsLoaded)
{
    const cardmaker::DatasetFileOptions options;
    // The bare dataset is made from the same options and seed as the one inside eur.bv1. The
    // assertion after it proves that the file in the folder really comes from these options.
    const Bytes dataset = cardmaker::MakeDataset(options.dataset, options.seed);
    ASSERT_EQ(ReadFile(dir / "eur.bv1"), cardmaker::MakeDatasetFile(options));
    std::filesystem::create_directories(dir / "sd");
    for (const std::string command : {"update-card " + Path("eur.bv1") + " --image-out " + Path("image.crd"),
                                      "sd-update " + Path("eur.bv1") + " --out-dir " + Path("sd")}) {
        SCOPED_TRACE(command);
        const CliRun run = Cardwright(command);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (const char* out : {"image.crd", "sd/update.tk2"}) {
        const Bytes made = ReadFile(dir / out);
        // The search accepts the dataset at any offset, so the test does not depend on where
        // either format places it. A result equal to end() means it was not found whole.
        EXPECT_NE(std::search(made.begin(), made.end(), dataset.begin(), dataset.end()), made.end()) << out;
    }
}

TEST_F(UpdateCli, DeclinedWriteLeavesTheCardAlone)
{
    const std::filesystem::path card = Insert(Slot::A, Bytes(100, 0x22), "card");
    const CliRun declined = Cardwright("update-card " + Path("eur.bv1"), "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_NE(declined.err.find("Are you sure you want to continue"), std::string::npos);
    EXPECT_EQ(ReadFile(card), Bytes(100, 0x22));

    // A card with records is asked about once, by the question that names them.
    cardmaker::StatsCardOptions stats;
    stats.records = 3;
    const Bytes filled = cardmaker::MakeStatsCard(stats);
    // Uses the same name as before, so the path in card now leads to the card with three records.
    Insert(Slot::A, filled, "card");
    for (const char* command : {"update-card ", "option-card --machine TK480 "}) {
        // The first letter tells the commands apart: update-card needs a file, option-card takes
        // none. The input is a bare line end, which takes the default N of the question.
        const CliRun asked = Cardwright(command + std::string(command[0] == 'u' ? Path("eur.bv1") : ""), "\n");
        EXPECT_EQ(asked.status, 1);
        EXPECT_NE(asked.err.find("The card in slot A holds 3 statistics records that have not been uploaded. Erase "
                                 "them and write the update card? [y/N/c]"),
                  std::string::npos)
            << asked.err;
        // The general overwrite question must be absent, which shows that the question about the
        // records replaces it and does not come on top of it.
        EXPECT_EQ(asked.err.find("will be overwritten"), std::string::npos);
        EXPECT_EQ(ReadFile(card), filled);
    }
}

TEST_F(UpdateCli, SdUpdateFilesAndFailures)
{
    const CliRun smart = Cardwright("sd-update --smart TK480ST --out-dir " + Path("sd"));
    ASSERT_EQ(smart.status, 0) << smart.err;
    Bytes code = cardmaker::MakeUpdateCode("ucd_sd_12988_smt_ST.e23");
    // The code is rounded up to whole 4096-byte blocks and one more block is added. A code of 5000
    // bytes gives (5000 + 4095) / 4096 = 2 blocks, so the file has 4096 + 8192 = 12288 bytes. A
    // code of exactly 8192 bytes also counts as 2.
    EXPECT_EQ(ReadFile(dir / "sd" / "updateST.tk2").size(), 4096 + (code.size() + 4095) / 4096 * 4096);

    const CliRun standard = Cardwright("sd-update " + Path("eur.bv1") + " --pulses 1:3 --out-dir " + Path("sd"));
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_NE(standard.out.find("update.tk2"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "sd" / "update.tk2"));

    // The first row has two things wrong, a codes folder named none and an unknown interface.
    // Expecting the message about the interface fixes the order: arguments are judged before the
    // codes are looked for.
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } refused[] = {
        {"sd-update " + Path("eur.bv1") + " --out-dir " + Path("sd") + " --update-codes " + Path("none") +
             " --interface NOPE",
         2, "offers no interface 'NOPE'"},
        {"update-card " + Path("eur.bv1") + " --interface PL1 --pulse-times 50,300,1 --image-out " + Path("x.crd"), 1,
         "Cannot save configuration file"},
        {"update-card " + Path("eur.bv1") + " --interface CCT --option Binary --image-out " + Path("x.crd"), 2,
         "has no option \"Binary\""},
        {"option-card --machine TK999 --image-out " + Path("x.crd"), 2, "--machine takes TK480 or TK480ST"},
        {"sd-update --smart TK480 " + Path("eur.bv1") + " --out-dir " + Path("sd"), 2, "a smart update takes no file"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.arguments);
        const CliRun run = Cardwright(r.arguments);
        EXPECT_EQ(run.status, r.status) << run.err;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    // The rows that ask for an image share one file name, so a single check covers them.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.crd"));

    // A missing update-code file names itself and the folders searched; no file is left.
    std::filesystem::remove(dir / "codes" / "ucd_sd_1298_init.e23");
    // The successful run above left this file behind. It has to go, or the last check would find
    // it and fail.
    std::filesystem::remove(dir / "sd" / "update.tk2");
    const CliRun missing = Cardwright("sd-update " + Path("eur.bv1") + " --out-dir " + Path("sd"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("ucd_sd_1298_init.e23 was not found in: " + (dir / "codes").string()),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "sd" / "update.tk2"));
}

// The options hold to the pages' rules: what a page does not offer, or what cannot apply to the card being
// made, is refused with a one-line reason and exit 2 before anything is written.
TEST_F(UpdateCli, OptionsThePagesWouldNotTakeAreRefused)
{
    const std::string out = " --image-out " + Path("x.crd");
    const std::string eur = "update-card " + Path("eur.bv1");
    const std::string cc1 = "update-card " + Path("cc1.bv1") + " --interface CC1";
    // Each row pairs a command with a part of the reason it must give. The shared beginnings above
    // keep the rest of the command valid, so the refusal comes from the option under test.
    const struct {
        std::string arguments;
        std::string says;
    } refused[] = {
        // Channels without faces, rows that do not exist, merges not asked for.
        {eur + " --move-channel 9:3" + out, "Channel 9 has no faces"},
        {eur + " --pulses 9:3" + out, "Channel 9 has no faces"},
        {eur + " --move-channel 2:2" + out, "cannot be moved onto itself"},
        {eur + " --move-channel 5:1" + out, "Channel 1 already pays EUR 5: --merge moves the EUR 100 faces onto it"},
        {eur + " --cct-multiplier 4:10" + out, "Row 4 does not exist (the file has 1 country row)"},
        // A bad value for an edit is a bad argument.
        {eur + " --pulses 1:0" + out, "0 is out of range"},
        {eur + " --mdb-scaling x" + out, "x is not a valid value setting."},
        // Options the chosen interface does not show.
        {eur + " --qpak --interface PAR" + out, "--qpak does not apply to the interface PAR"},
        {eur + " --payout 0:address=41" + out, "--payout does not apply to the interface VLP"},
        {eur + " --keep-interface --inhibit 1" + out, "--inhibit does not apply to the interface \"No Change\""},
        // "Set CC1 Options" rules.
        {cc1 + " --payout 9:address=4" + out, "ENTRY 0 (the validator) or a channel from 1 to 8"},
        {cc1 + " --payout 7:address=4" + out, "channel 7 has no faces"},
        {cc1 + " --payout 1:encrypted=1,key=12345" + out, "ccTalk key is 6 digits"},
        {cc1 + " --payout 1:encrypted=0,key=123456" + out, "key= needs encrypted=1"},
        {cc1 + " --payout 1:encrypted=1,key=123456,checksum=8" + out, "checksum is 16 bit while encryption is on"},
        {cc1 + " --payout 1:security=DES,deskey=XYZ" + out, "DES key is hexadecimal digits"},
        // Options that cannot apply to the card being made.
        {"option-card --machine TK480 --pulses 1:3" + out, "--pulses does not apply to an option card"},
        {"option-card --machine TK480 --interface VLP" + out, "--interface does not apply to an option card"},
        {"option-card --machine TK480 --keep-interface" + out, "--keep-interface does not apply to an option card"},
        {"update-card " + Path("bezel.rbz") + " --pulses 1:3" + out, "--pulses does not apply to a bezel update card"},
        {"update-card " + Path("bezel.rbz") + " --stacker-full-red" + out,
         "--stacker-full-red does not apply to a bezel update card"},
        {"sd-update --smart TK480 --qpak --out-dir " + Path("sd"), "--qpak does not apply to a smart SD update"},
        {"sd-update --smart TK480 --operational flash --out-dir " + Path("sd"),
         "--operational does not apply to a smart SD update"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.arguments);
        const CliRun run = Cardwright(r.arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        // The reason must stand in the first line of the error text. If there is no line end, find
        // returns npos and substr takes the whole text.
        EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(r.says), std::string::npos) << "first line: " << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.crd"));
    // SetUp does not make this folder, so its absence shows that the refused smart updates stopped
    // before creating their output folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "sd"));

    // With --merge the move is made; option-card's help lists only what applies to it.
    EXPECT_EQ(Cardwright(eur + " --move-channel 5:1 --merge" + out).status, 0);
    const CliRun help = Cardwright("option-card --help");
    EXPECT_EQ(help.status, 0);
    for (const char* absent : {"--move-channel", "--interface", "--payout", "--qpak"})
        EXPECT_EQ(help.out.find(absent), std::string::npos) << absent;
    EXPECT_NE(help.out.find("--operational"), std::string::npos);
}

} // namespace
} // namespace cw::test
