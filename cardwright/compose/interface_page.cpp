/*
 * Runs the interface page as plain data: a row choice picks a layout, and the layout decides which
 * controls are visible, filled and enabled. Rows hold shown codes, so layouts are looked up by
 * those. Setup hides the controls of the groups, shows what the layout names, resets some boxes
 * and ends by setting the enabled states, while "No Change" leaves visibility and captions alone.
 * The payout lists are a drawn copy of a device table and dataset that the caller passes in, so
 * they have to be drawn again after either changes.
 */
#include "compose/interface_page.h"

#include "compose/interface_codes.h"
#include "compose/payout_options_file.h"

#include <system_error>

namespace cw {
namespace {

// The groups of option controls an interface can show besides its option check boxes.
enum Group : unsigned {
    VlpAddress = 1u << 0,
    Pulses = 1u << 1,
    CcTalk = 1u << 2, // the two ccTalk lists, the key and address boxes
    CcTalkSecurity = 1u << 3,
    PayoutSecurity = 1u << 4,
    PayoutFrame = 1u << 5,
    MdbList = 1u << 6,
    Id003List = 1u << 7,
};

// One entry can serve several codes, as "PL1" and "SP4" do. The options go into the op boxes by
// position, so their order here is their order on the page.
struct InterfaceLayout {
    std::vector<const char*> codes;
    std::vector<const char*> options; // captions of op(0) ..
    unsigned groups = 0;
};

const std::vector<InterfaceLayout>& layouts()
{
    static const std::vector<const char*> ccTalkOptions = {"ccTalk no encryption", "ccTalk 8 bit checksum",
                                                           "No Escrow Timeout", "Reset ccTalk Key"};
    static const std::vector<InterfaceLayout> table = {
        {{"VLP"}, {}, VlpAddress},
        {{"PAR"}, {"Binary", "No Escrow Timeout"}, 0},
        {{"PL1", "SP4"}, {"Credit Hold"}, Pulses},
        {{"SIO"}, {"High Speed (9600 baud)", "Start Disabled", "No Escrow Timeout"}, 0},
        {{"CCT"}, ccTalkOptions, CcTalk | CcTalkSecurity},
        {{"CC2"}, ccTalkOptions, CcTalk | PayoutSecurity},
        {{"CC1"}, {}, PayoutFrame},
        {{"MDB"}, {}, MdbList},
        {{"ID3"}, {}, Id003List},
    };
    return table;
}

// Expects a shown code and compares it exactly. A code without an entry, such as "IF31" or "SP1",
// gets an empty layout: no options and no groups.
InterfaceLayout layoutOf(const std::string& code)
{
    for (const InterfaceLayout& layout : layouts())
        for (const char* c : layout.codes)
            if (code == c)
                return layout;
    return {};
}

// The controls of each group. A label is shown with its group and never enabled; an input is shown and
// enabled with it; an inner control (a button in the payout frame) is enabled with its group and shown by
// the frame that holds it.
enum class Part { Label, Input, Inner };

struct Member {
    unsigned group;
    Control* control;
    Part part;
};

// The list is built anew on each call and points into the given controls, so it must not outlive
// them.
std::vector<Member> members(InterfaceControls& c)
{
    std::vector<Member> out = {
        {VlpAddress, &c.lblVLPAddress, Part::Label},     {VlpAddress, &c.cmbVLPAddress, Part::Input},
        {VlpAddress, &c.chkQPAK, Part::Input},           {CcTalk, &c.lvCCTChannels, Part::Input},
        {CcTalk, &c.lvCCTMultipliers, Part::Input},      {CcTalk, &c.lblCCTKey, Part::Label},
        {CcTalk, &c.txtCCTKey, Part::Input},             {CcTalk, &c.lblCCTAddress, Part::Label},
        {CcTalk, &c.txtCCTAddress, Part::Input},         {CcTalkSecurity, &c.cmbCCTSecurity, Part::Input},
        {PayoutSecurity, &c.cmbPayoutSecurity, Part::Input}, {PayoutFrame, &c.fraPayout, Part::Input},
        {PayoutFrame, &c.bttnLoadSavedOptions, Part::Inner}, {MdbList, &c.lvMDB, Part::Input},
        {Id003List, &c.lvID003, Part::Input},
    };
    for (int i = 0; i < kPulseBoxes; ++i) {
        out.push_back({Pulses, &c.txtPulse[i], Part::Input});
        out.push_back({Pulses, &c.lblPulse[i], Part::Label});
    }
    return out;
}

// What the groups show, labels included.
std::vector<Control*> shownBy(InterfaceControls& c, unsigned groups)
{
    std::vector<Control*> out;
    // One common bit is enough, so several groups are collected in one pass: "CCT" asks for 4 | 8
    // = 12 and gets the ccTalk controls and its security chooser.
    for (const Member& m : members(c))
        if ((m.group & groups) && m.part != Part::Inner)
            out.push_back(m.control);
    return out;
}

// What the groups enable and disable: their inputs, not their labels.
std::vector<Control*> enabledBy(InterfaceControls& c, unsigned groups)
{
    std::vector<Control*> out;
    for (const Member& m : members(c))
        if ((m.group & groups) && m.part != Part::Label)
            out.push_back(m.control);
    return out;
}

// Covers bits 0 to 7, the groups above. A group on bit 8 would need a wider mask, or setup would
// not hide its controls.
constexpr unsigned kAllGroups = 0xFFu;

} // namespace

const std::vector<std::string>& VlpAddressItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list = {"0", "1"};
        // Both ends are included, which makes 18 items with the two single addresses before them.
        for (int a = 80; a <= 95; ++a)
            list.push_back(std::to_string(a));
        return list;
    }();
    return items;
}

const std::vector<std::string>& CcTalkSecurityItems()
{
    static const std::vector<std::string> items = {"None", "DES"};
    return items;
}

const std::vector<std::string>& PayoutSecurityItems()
{
    static const std::vector<std::string> items = {"None", "Level 1", "CMF 1-1", "DES"};
    return items;
}

// Returns null for an unknown name. The pointer leads into this object, so it is good only as long
// as the object lives.
Control* InterfaceControls::find(const std::string& name)
{
    Control* found = nullptr;
    forEach([&](const std::string& n, Control& control) {
        if (n == name)
            found = &control;
    });
    return found;
}

std::filesystem::path PayoutContext::savedOptionsFile() const
{
    return SavedOptionsPath(dataFolder, dataset.description);
}

InterfacePage::InterfacePage(const std::string& ccTalkKey)
{
    InterfaceControls& c = controls;
    c.keep.caption = "No Change";
    c.keep.checked = false;
    const char* pulseLabels[kPulseBoxes] = {"High pulse time", "Low pulse time", "Pulse multiplier"};
    // These values stand only until a pulse interface is set up, when setup replaces them with 50,
    // 50 and 1.
    const char* pulseStart[kPulseBoxes] = {"50", "10", "4"};
    for (int i = 0; i < kPulseBoxes; ++i) {
        c.lblPulse[i].caption = pulseLabels[i];
        c.txtPulse[i].caption = pulseStart[i];
    }
    for (Control& box : c.op)
        box.checked = false;
    for (Control& box : c.chkInhibit)
        box.checked = false;
    c.lblVLPAddress.caption = "VLP Address";
    c.cmbVLPAddress.caption = VlpAddressItems().front();
    c.chkQPAK.caption = "QPAK Enabled";
    c.chkQPAK.checked = false;
    c.lblCCTKey.caption = "ccTalk Key";
    c.txtCCTKey.caption = ccTalkKey;
    c.lblCCTAddress.caption = "ccTalk Address";
    c.txtCCTAddress.caption = "40";
    c.cmbCCTSecurity.caption = CcTalkSecurityItems().front();
    c.cmbPayoutSecurity.caption = PayoutSecurityItems().front();
    c.bttnLoadSavedOptions.caption = "&Load saved options";
    c.lblInhibits.caption = "Inhibits";
    // This comes last and finds no layout, so the groups start hidden and the inhibit boxes and
    // their label are made visible.
    setup("", nullptr);
}

void InterfacePage::FillInterfaceList(const std::vector<std::string>& codes)
{
    rows.clear();
    for (const std::string& code : codes) {
        const InterfaceName name = LookUpInterface(code);
        rows.push_back({name.shownCode, name.longName});
    }
    // The old indexes mean nothing in the new list, so they are dropped before the return for an
    // empty one.
    selectedRow = -1;
    rememberedRow = -1;
    selectedInterface.clear();
    if (rows.empty()) {
        setup("", nullptr);
        return;
    }
    selectedInterface = rows.front().code;
    setup("VLP", nullptr);
    if (keepInterface) {
        rememberedRow = 0;
        EnableInterfaceOptions(false);
        return;
    }
    rows.front().checked = true;
    selectedRow = 0;
}

void InterfacePage::SelectInterface(int row, PayoutContext payout)
{
    // A row out of range leaves the page as it was.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    for (InterfaceRow& r : rows)
        r.checked = false;
    // The op boxes are shared between interfaces: the first is "Binary" for "PAR" and "High Speed
    // (9600 baud)" for "SIO". A tick left over would select a different option.
    for (Control& box : controls.op)
        box.checked = false;
    rows[row].checked = true;
    selectedRow = row;
    setup(rows[row].code, &payout);
    selectedInterface = rows[row].code;
}

// Rows, option ticks and selectedInterface stay as they are, so a later EnableInterfaceOptions
// still acts on the row chosen last.
void InterfacePage::SetupInterfaceOptions(const std::string& code, PayoutContext payout)
{
    setup(code, &payout);
}

// A control that a setup shows takes the enabled state "No Change" gives it, so a control disabled under
// "No Change" for one interface is not still disabled when another interface shows it later.
void InterfacePage::setup(const std::string& code, const PayoutContext* payout)
{
    InterfaceControls& c = controls;
    // Everything is hidden first, whatever was shown before, so no control of the previous
    // interface can remain. Controls that the new layout also uses are shown again below.
    for (Control* control : shownBy(c, kAllGroups))
        control->visible = false;
    // An empty caption marks an op box as unused. The visibility step below and enableOptionsOf
    // both test for it.
    for (Control& box : c.op) {
        box.caption = "";
        box.visible = false;
    }
    for (int i = 0; i < kInhibitBoxes; ++i) {
        c.chkInhibit[i].caption = "Channel " + std::to_string(i + 1);
        c.chkInhibit[i].visible = true;
    }

    const InterfaceLayout layout = layoutOf(code);
    for (std::size_t i = 0; i < layout.options.size() && i < c.op.size(); ++i)
        c.op[i].caption = layout.options[i];
    for (Control* control : shownBy(c, layout.groups))
        control->visible = true;
    // The address chooser and the pulse boxes restart from fixed values on every setup that shows
    // them; earlier entries are not kept.
    if (layout.groups & VlpAddress)
        c.cmbVLPAddress.caption = VlpAddressItems().front();
    if (layout.groups & Pulses) {
        const char* reset[kPulseBoxes] = {"50", "50", "1"};
        for (int i = 0; i < kPulseBoxes; ++i)
            c.txtPulse[i].caption = reset[i];
    }
    // Without a payout context the lists and savedOptionsFound_ keep their last state. With one,
    // this has to run before enableOptionsOf, which reads savedOptionsFound_.
    if ((layout.groups & PayoutFrame) && payout) {
        ShowPayoutOptions(*payout);
        std::error_code ec;
        // With the error code argument a failed check gives false instead of throwing, so a folder
        // that cannot be read counts as having no file.
        savedOptionsFound_ = std::filesystem::exists(payout->savedOptionsFile(), ec);
    }

    for (Control& box : c.op)
        box.visible = !box.text().empty();
    c.lblInhibits.visible = true;
    enableOptionsOf(code, !keepInterface);
}

// The inhibit boxes follow the flag for every code; other controls change only when the code's
// layout uses them. Visibility is not touched here.
void InterfacePage::enableOptionsOf(const std::string& code, bool enabled)
{
    InterfaceControls& c = controls;
    const unsigned groups = layoutOf(code).groups;
    for (Control& box : c.chkInhibit)
        box.enabled = enabled;
    // In the payout frame this includes the load button, whose state is narrowed at the end.
    for (Control* control : enabledBy(c, groups))
        control->enabled = enabled;
    for (Control& box : c.op)
        if (!box.text().empty())
            box.enabled = enabled;
    // Enabling never offers a file that was not there when the interface was chosen.
    if (enabled && (groups & PayoutFrame))
        c.bttnLoadSavedOptions.enabled = savedOptionsFound_;
}

void InterfacePage::EnableInterfaceOptions(bool enabled)
{
    enableOptionsOf(selectedInterface, enabled);
}

// Checking moves the selection into rememberedRow and leaves no row checked; unchecking puts it
// back. With row 2 selected, checking gives rememberedRow 2 and selectedRow -1, and unchecking
// makes selectedRow 2 again.
void InterfacePage::SetKeepInterface(bool checked)
{
    keepInterface = checked;
    controls.keep.checked = checked;
    controls.list.enabled = !checked;
    if (checked) {
        rememberedRow = selectedRow;
        if (selectedRow >= 0)
            rows[selectedRow].checked = false;
        selectedRow = -1;
    } else if (rememberedRow >= 0 && rememberedRow < static_cast<int>(rows.size())) {
        rows[rememberedRow].checked = true;
        selectedRow = rememberedRow;
    }
    // selectedInterface is not changed by the switch, so the options of the same interface are
    // found in both directions.
    EnableInterfaceOptions(!checked);
}

// A hidden frame needs no drawing, since setup draws the lists when it shows the frame with a
// payout context.
void InterfacePage::DatasetEdited(PayoutContext payout)
{
    if (controls.fraPayout.visible)
        ShowPayoutOptions(payout);
}

void InterfacePage::ShowPayoutOptions(PayoutContext payout)
{
    payoutLists = cw::ShowPayoutOptions(payout.devices, payout.dataset);
}

// An empty result means success. On failure the lists stay as last drawn; on success they are
// drawn again from the device table just loaded.
std::optional<std::string> InterfacePage::LoadSavedOptions(PayoutContext payout)
{
    std::string error;
    if (!cw::LoadSavedOptions(payout.devices, payout.savedOptionsFile(), error))
        return error;
    ShowPayoutOptions(payout);
    return std::nullopt;
}

// With rememberedRow also dropped, taking back "No Change" later checks no row. selectedInterface
// and the controls keep their values.
void InterfacePage::ClearInterfaceList()
{
    rows.clear();
    selectedRow = -1;
    rememberedRow = -1;
}

} // namespace cw
