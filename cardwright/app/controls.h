// The controls of the main window that the station logic reads or sets, named once. The window gives
// its widgets these objectNames; the control model refuses any other name, so a mistyped name is an
// error at once instead of a control that nobody shows.
#pragma once

#include <set>
#include <string>

namespace cw::ctl {

// Navigation and page 0.
inline const std::string next = "bttnNav0";
inline const std::string prev = "bttnNav1";
inline const std::string lblConnectKP7 = "lblConnectKP7";
inline const std::string lblCardInsert = "lblCardInsert";
inline const std::string lblCardInfo = "lblCardInfo";
inline const std::string bttnOpenExisting = "bttnOpenExisting";
inline const std::string bttnSdUpdate = "Command1"; // "Create SD update file"
inline const std::string bttnValidatorHistory = "bttnValidatorHistory"; // needs neither card nor programmer
// Page 1: the function buttons, an array ("optionSelect0" .. "optionSelect7").
inline const std::string optionSelect = "optionSelect";
// Page 2.
inline const std::string bttnFormatLog = "bttnFormatLog";
inline const std::string prgFormat = "prgFormat";
inline const std::string lblFormat = "lblFormat";
// Page 3: the display-type options, an array ("OptionRaw0" .. "OptionRaw3").
inline const std::string optionRaw = "OptionRaw";
inline const std::string bttnUpload = "bttnUpload";
inline const std::string prgUpload = "prgUpload";
inline const std::string lblupload = "lblupload";
// Page 4.
inline const std::string lblValType = "lblValType";
inline const std::string cmbValType1 = "cmbValType1";
inline const std::string bttnFormatForStats = "bttnFormatForStats";
inline const std::string bttnUploadStats = "bttnUploadStats";
inline const std::string prg4 = "prg4";
inline const std::string lblStats = "lblStats";
// Page 5.
inline const std::string bttnLoadDataset = "bttnLoadDataset";
inline const std::string imgDataset = "imgDataset";
inline const std::string imgFirmware = "imgFirmware";
inline const std::string lblDataset = "lblDataset";
inline const std::string lblFirmware = "lblFirmware";
// Page 7.
inline const std::string lv1 = "lv1"; // the interface list
inline const std::string CCTLevelSec = "CCTLevelSec";
// Page 8.
inline const std::string MachineFrame = "MachineFrame";
inline const std::string OptionUpdateFrame = "OptionUpdateFrame";
inline const std::string optMachine = "optMachine"; // "TK480", "TK480ST": "optMachine0", "optMachine1"
inline const std::string bttnCreateOptions = "bttnCreateOptions";
inline const std::string prg3 = "prg3";
inline const std::string lblOptionUpdate = "lblOptionUpdate";
// Page 9.
inline const std::string Label1 = "Label1";
inline const std::string prg1 = "prg1";
inline const std::string chkPin = "chkPin";
inline const std::string txtPin = "txtPin";
inline const std::string bttnUpdateCard = "bttnUpdateCard";
// Page 10: the SD update versions, an array ("optSdUpdate0" .. "optSdUpdate2").
inline const std::string optSdUpdate = "optSdUpdate";

// Every name above, the arrays expanded.
const std::set<std::string>& declared();

} // namespace cw::ctl
