/*
 * Builds the set of declared control names once and hands out that same set afterwards. Single
 * names are listed directly, while control arrays are expanded by number.
 */
#include "app/controls.h"

#include "base/control_model.h"

namespace cw::ctl {

namespace {

// These counts must follow the array extents given in the header; an element past them would be
// missing from the set.
constexpr int functionButtons = 8;
constexpr int rawOptions = 4;
constexpr int sdVersions = 3;

std::set<std::string> expand()
{
    // Nothing ties this list to the header, so a name added there must be added here too.
    std::set<std::string> names = {
        next,          prev,       lblConnectKP7,   lblCardInsert,      lblCardInfo,     bttnOpenExisting,
        bttnFormatLog, prgFormat,  lblFormat,       bttnUpload,         prgUpload,       lblupload,
        lblValType,    cmbValType1, bttnFormatForStats, bttnUploadStats, prg4,           lblStats,
        bttnLoadDataset, imgDataset, imgFirmware,   lblDataset,         lblFirmware,     lv1,  CCTLevelSec,
        MachineFrame,  OptionUpdateFrame, Label1,   prg1,               chkPin,          txtPin,
        bttnUpdateCard, bttnSdUpdate, bttnCreateOptions, prg3, lblOptionUpdate, bttnValidatorHistory,
    };
    for (int i = 0; i < 2; ++i)
        names.insert(indexed(optMachine, i));
    for (int i = 0; i < functionButtons; ++i)
        names.insert(indexed(optionSelect, i));
    for (int i = 0; i < rawOptions; ++i)
        names.insert(indexed(optionRaw, i));
    for (int i = 0; i < sdVersions; ++i)
        names.insert(indexed(optSdUpdate, i));
    return names;
}

} // namespace

const std::set<std::string>& declared()
{
    // Filled on the first call; later calls return the same object.
    static const std::set<std::string> names = expand();
    return names;
}

} // namespace cw::ctl
