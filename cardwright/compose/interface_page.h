// Page 7 of the wizard: the interfaces the loaded firmware offers, the one the card switches the validator
// to (or "No Change") and that interface's options. The page's controls are modelled here — visible,
// enabled, caption (the text of a box or chooser), checked — and the window mirrors them by objectName,
// so every rule of the page runs without a window.
#pragma once

#include "compose/dataset_model.h"
#include "compose/payout_devices.h"
#include "base/control_model.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw {

// The objectNames of the page's controls; arrays carry their index ("op0" .. "op3").
namespace ifc {
inline const std::string lv1 = "lv1"; // the interface list
inline const std::string chkKeepInterface = "chkKeepInterface";
inline const std::string op = "op";               // option check boxes 0..3
inline const std::string txtPulse = "txtPulse";   // number boxes 0..2
inline const std::string lblPulse = "lblPulse";   // their labels
inline const std::string lblVLPAddress = "lblVLPAddress";
inline const std::string cmbVLPAddress = "cmbVLPAddress";
inline const std::string chkQPAK = "chkQPAK";
inline const std::string lblCCTKey = "lblCCTKey";
inline const std::string txtCCTKey = "txtCCTKey";
inline const std::string lblCCTAddress = "lblCCTAddress";
inline const std::string txtCCTAddress = "txtCCTAddress";
inline const std::string cmbCCTSecurity = "cmbCCTSecurity";       // "CCT"
inline const std::string cmbPayoutSecurity = "cmbPayoutSecurity"; // "CC2"
// The value lists of the channel page's model, placed here because the interface decides which shows.
inline const std::string lvCCTChannels = "lvCCTChannels";
inline const std::string lvCCTMultipliers = "lvCCTMultipliers";
inline const std::string lvMDB = "lvMDB";
inline const std::string lvID003 = "lvID003";
// The ccTalk payout frame of "CC1".
inline const std::string fraPayout = "fraPayout";
inline const std::string lvValidatorOptions = "lvValidatorOptions";
inline const std::string lvPayoutOptions = "lvPayoutOptions";
inline const std::string bttnLoadSavedOptions = "bttnLoadSavedOptions";
inline const std::string lblInhibits = "lblInhibits";
inline const std::string chkInhibit = "chkInhibit"; // "Channel 1" .. "Channel 8": 0..7
} // namespace ifc

inline constexpr int kOptionBoxes = 4;
inline constexpr int kPulseBoxes = 3;
inline constexpr int kInhibitBoxes = 8;

// The choosers' items, in order.
const std::vector<std::string>& VlpAddressItems();     // "0", "1", "80" .. "95"
const std::vector<std::string>& CcTalkSecurityItems(); // "None", "DES"
const std::vector<std::string>& PayoutSecurityItems(); // "None", "Level 1", "CMF 1-1", "DES"

struct InterfaceRow {
    std::string code; // the shown code: the row's key and text
    std::string name; // "Interface Name"
    bool checked = false;
};

struct InterfaceControls {
    Control list; // lv1
    Control keep; // chkKeepInterface
    std::array<Control, kOptionBoxes> op;
    std::array<Control, kPulseBoxes> txtPulse;
    std::array<Control, kPulseBoxes> lblPulse;
    Control lblVLPAddress, cmbVLPAddress, chkQPAK;
    Control lblCCTKey, txtCCTKey, lblCCTAddress, txtCCTAddress;
    Control cmbCCTSecurity, cmbPayoutSecurity;
    Control lvCCTChannels, lvCCTMultipliers, lvMDB, lvID003;
    Control fraPayout, bttnLoadSavedOptions;
    Control lblInhibits;
    std::array<Control, kInhibitBoxes> chkInhibit;

    // Every control with its objectName.
    template <class Fn>
    void forEach(Fn fn);
    template <class Fn>
    void forEach(Fn fn) const;
    Control* find(const std::string& name);
};

// What the payout lists are drawn from, and where the saved payout options are looked for.
struct PayoutContext {
    PayoutDeviceTable& devices;
    const DatasetModel& dataset;
    std::filesystem::path dataFolder;

    std::filesystem::path savedOptionsFile() const;
};

struct InterfacePage {
    std::vector<InterfaceRow> rows;
    int selectedRow = -1;          // the list's selection, -1 for none
    std::string selectedInterface; // the shown code of the last checked row
    bool keepInterface = false;    // "No Change"
    int rememberedRow = -1;        // the row selected when "No Change" was set
    InterfaceControls controls;
    PayoutLists payoutLists;       // "Validator Options" and "Payout Options"

    // The start values; ccTalkKey fills the ccTalk key box.
    explicit InterfacePage(const std::string& ccTalkKey = kDefaultBnvKey);

    // A new file's interface codes, in file order: the first row is checked and the options are set up
    // for "VLP". Under "No Change" the first row is only remembered, and the options stay disabled.
    void FillInterfaceList(const std::vector<std::string>& codes);
    // A row's check box was clicked (either way): that row, and only it, is checked.
    void SelectInterface(int row, PayoutContext payout);
    void SetupInterfaceOptions(const std::string& code, PayoutContext payout);
    void EnableInterfaceOptions(bool enabled);
    void SetKeepInterface(bool checked);
    void ShowPayoutOptions(PayoutContext payout);
    // After an edit of the note tree: the payout lists, when shown, are drawn again from the dataset.
    void DatasetEdited(PayoutContext payout);
    // "&Load saved options"; the message for the user when the file is gone or unreadable.
    std::optional<std::string> LoadSavedOptions(PayoutContext payout);
    // The list was emptied (a record upload does that).
    void ClearInterfaceList();

private:
    void setup(const std::string& code, const PayoutContext* payout);
    void enableOptionsOf(const std::string& code, bool enabled);

    bool savedOptionsFound_ = false; // the saved payout options file existed when "CC1" was set up
};

template <class Fn>
void InterfaceControls::forEach(Fn fn)
{
    fn(ifc::lv1, list);
    fn(ifc::chkKeepInterface, keep);
    for (int i = 0; i < kOptionBoxes; ++i)
        fn(indexed(ifc::op, i), op[i]);
    for (int i = 0; i < kPulseBoxes; ++i) {
        fn(indexed(ifc::txtPulse, i), txtPulse[i]);
        fn(indexed(ifc::lblPulse, i), lblPulse[i]);
    }
    fn(ifc::lblVLPAddress, lblVLPAddress);
    fn(ifc::cmbVLPAddress, cmbVLPAddress);
    fn(ifc::chkQPAK, chkQPAK);
    fn(ifc::lblCCTKey, lblCCTKey);
    fn(ifc::txtCCTKey, txtCCTKey);
    fn(ifc::lblCCTAddress, lblCCTAddress);
    fn(ifc::txtCCTAddress, txtCCTAddress);
    fn(ifc::cmbCCTSecurity, cmbCCTSecurity);
    fn(ifc::cmbPayoutSecurity, cmbPayoutSecurity);
    fn(ifc::lvCCTChannels, lvCCTChannels);
    fn(ifc::lvCCTMultipliers, lvCCTMultipliers);
    fn(ifc::lvMDB, lvMDB);
    fn(ifc::lvID003, lvID003);
    fn(ifc::fraPayout, fraPayout);
    fn(ifc::bttnLoadSavedOptions, bttnLoadSavedOptions);
    fn(ifc::lblInhibits, lblInhibits);
    for (int i = 0; i < kInhibitBoxes; ++i)
        fn(indexed(ifc::chkInhibit, i), chkInhibit[i]);
}

template <class Fn>
void InterfaceControls::forEach(Fn fn) const
{
    const_cast<InterfaceControls*>(this)->forEach(
        [&fn](const std::string& name, Control& control) { fn(name, static_cast<const Control&>(control)); });
}

} // namespace cw
