// Text commands that change the simulator while it runs (standard input of kp7sim, or Control()).
#include "kp7sim.h"

#include <charconv>
#include <sstream>

namespace kp7sim {

namespace {

// Accepts text only if all of it is a number: "12" passes, "12ms" and an empty word do not. In
// base 16 a prefix is refused too, because "0xF3" stops at the x. Negative numbers pass, so
// callers check the range.
std::optional<int> Number(const std::string& text, int base = 10)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<Slot> SlotNamed(const std::string& name)
{
    if (name == "a" || name == "A")
        return Slot::A;
    if (name == "b" || name == "B")
        return Slot::Other;
    return std::nullopt;
}

// "[COUNT|on|off]": how many replies a fault applies to; 1 when left out.
std::optional<int> FaultCount(const std::string& text)
{
    // A bare "silent" therefore spoils a single reply.
    if (text.empty())
        return 1;
    if (text == "on")
        return FaultPlan::kUntilCleared;
    if (text == "off")
        return 0;
    // Anything else must be a count of 0 or more; "-1" is refused like a word that is no number.
    const auto count = Number(text);
    return count && *count >= 0 ? count : std::nullopt;
}

std::string Error(const std::string& why) { return "error: " + why; }

} // namespace

// The literals join into one string. Keep it in step with Control and the parsers it calls, as
// nothing ties the two together.
const char* ControlHelp()
{
    return "  insert a|b FILE       put the card kept in FILE into slot A or the other slot (b);\n"
           "                        FILE holds the card memory from offset 0, an empty file is a blank card,\n"
           "                        a missing file is no card\n"
           "  remove a|b            take the card out\n"
           "  firmware N            firmware version times 100 in the identity reply (default 103)\n"
           "  silent   [COUNT|on|off] [KIND]   give no reply\n"
           "  badcrc   [COUNT|on|off] [KIND]   reply with a wrong CRC\n"
           "  wrongseq [COUNT|on|off] [KIND]   reply with the other sequence bit\n"
           "  garbage  [COUNT|on|off] [KIND]   send stray bytes before the reply\n"
           "  code HEX [COUNT|on|off] [KIND]   reply with only this code (e.g. code F3 1 block)\n"
           "                        COUNT replies (default 1), on = until cleared, off = stop;\n"
           "                        KIND limits it to replies to: any sync identity memdata read program\n"
           "                        header block other\n"
           "  delay MS              wait MS milliseconds before every reply\n"
           "  stall on|off          stop reading the pty, as firmware that hung while still on USB\n"
           "                        (what the host writes piles up), or read again\n"
           "  clear                 all faults off, no delay, not stalled\n"
           "  hangup                close the pty as if the programmer were unplugged\n"
           "  replug                open a new pty (new path) and rewrite the port map file; the\n"
           "                        programmer starts afresh (not stalled, a download's raw mode over)\n"
           "  status                slots, slave path and commands received\n";
}

// The words of a command after its verb; a missing word reads as empty.
struct Words {
    // Reading past the end gives an empty string, so the command functions index freely and treat
    // a missing word as a default or an error.
    std::vector<std::string> list;
    std::string operator[](size_t i) const { return i < list.size() ? list[i] : std::string(); }
};

// Any verb other than "remove" is handled as an insert, so Control must pass only those two.
std::string Simulator::ControlCard(const std::string& verb, const Words& args)
{
    const auto slot = SlotNamed(args[0]);
    if (!slot)
        return Error("slot must be a or b");
    if (verb == "remove") {
        RemoveCard(*slot);
        return "ok";
    }
    std::string why;
    // A failure that leaves no reason is answered with "no file given".
    return InsertCard(*slot, args[1], &why) ? "ok" : Error(why.empty() ? "no file given" : why);
}

// Only the reply-code fault has a word before the count, and next steps over it. In "code F3 1
// block" the code is 0xF3, the count 1 and the kind block; in "silent 2" the count is the first
// word and the kind defaults to any.
std::string Simulator::ControlFault(Fault fault, const Words& args)
{
    size_t next = 0;
    uint8_t code = 0;
    if (fault == Fault::ReplyCode) {
        const auto value = Number(args[next++], 16);
        if (!value || *value > 0xFF)
            return Error("code takes a hexadecimal byte");
        code = static_cast<uint8_t>(*value);
    }
    // The words go by position, so a kind needs a count before it: "silent block" tries to read
    // "block" as a count and is refused.
    const auto count = FaultCount(args[next]);
    const auto kind = ParseKind(args[next + 1].empty() ? "any" : args[next + 1]);
    // Both words are checked before InjectFault, so a mistyped line changes no fault.
    if (!count || !kind)
        return Error("expected [COUNT|on|off] [KIND]");
    InjectFault(fault, *count, *kind, code);
    return "ok";
}

// Serves "delay" and "firmware", with the latter as the fallback. A missing word is no number and
// is refused in both cases.
std::string Simulator::ControlNumber(const std::string& verb, const Words& args)
{
    const auto value = Number(args[0]);
    if (verb == "delay") {
        if (!value || *value < 0)
            return Error("delay takes milliseconds");
        SetReplyDelay(*value);
        return "ok";
    }
    // The version is given times 100, so 103 means 1.03 and 999 is the highest accepted.
    if (!value || *value < 0 || *value > 999)
        return Error("firmware takes a number 0 to 999");
    SetFirmwareVersion(*value);
    return "ok";
}

// Without a pty the path shows as "-", giving a line such as "pty -; slot a empty; slot b empty;
// commands 0".
std::string Simulator::Status() const
{
    std::ostringstream out;
    const std::string path = SlavePath();
    out << "pty " << (path.empty() ? "-" : path) << "; slot a " << (HasCard(Slot::A) ? "card" : "empty")
        << "; slot b " << (HasCard(Slot::Other) ? "card" : "empty") << "; commands " << CommandsReceived();
    return out.str();
}

// Splits the line at white space, so a file path containing a space cannot be given. Verbs must
// match exactly, in lower case. Apart from status, answers begin with "ok" or "error: ".
std::string Simulator::Control(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    Words args;
    for (std::string word; in >> word;)
        args.list.push_back(word);
    if (verb == "insert" || verb == "remove")
        return ControlCard(verb, args);
    if (verb == "firmware" || verb == "delay")
        return ControlNumber(verb, args);
    // ParseFault decides which verbs are faults and is asked before the verbs below, so a fault
    // name equal to one of those would hide it.
    if (const auto fault = ParseFault(verb))
        return ControlFault(*fault, args);
    if (verb == "stall") {
        // Other words are refused here, since the comparison below would take them for "off".
        if (args[0] != "on" && args[0] != "off")
            return Error("stall takes on or off");
        // The comma runs the call first and then returns "ok"; clear and hangup do the same.
        return SetStalled(args[0] == "on"), "ok";
    }
    if (verb == "clear")
        return ClearFaults(), "ok";
    if (verb == "hangup")
        return HangUp(), "ok";
    if (verb == "replug") {
        std::string why;
        // The path is read only after Replug has succeeded, so the answer names the new pty.
        return Replug(&why) ? "ok " + SlavePath() : Error(why);
    }
    if (verb == "status")
        return Status();
    return Error("unknown command \"" + verb + "\"; see --help");
}

} // namespace kp7sim
