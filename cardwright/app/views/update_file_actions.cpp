/*
 * Connects the load button to the whole load of a dataset or bezel file. The wizard's update mode
 * decides which kind is asked for; the set that was read goes to the station, and the wizard then
 * lets it be written. Card polling stands still from before the file dialog until the load is
 * over. A dataset also replaces the station's model and redraws the tree and interface list, while
 * a bezel file leaves those alone.
 */
#include "app/views/update_file_actions.h"

#include "app/views/frm_card_options.h"
#include "base/titles.h"
#include "compose/dataset_reader.h"
#include "compose/update_card.h"
#include "compose/views/dataset_page.h"
#include "compose/views/interface_page_view.h"
#include "ui/wait_cursor.h"

#include <QTreeWidget>

namespace cw {

namespace {

void keepScratchCopy(Station& station, Prompts& prompts)
{
    // A failed copy gives only a warning; the load goes on with the data in memory.
    std::string error;
    if (!KeepDatasetScratchCopy(station.dataFolder, station.updateSet.datasetBytes, error))
        prompts.message(error, productTitle, Icon::Warning);
}

void LoadUpdateFile(frmCardOptions& window)
{
    Station& station = window.station();
    Wizard& wizard = station.wizard;
    const bool bezel = wizard.state.updateMode == BezelUpdateCard;
    wizard.UpdateFileLoadStarted();
    // Mirrored here as well as at the end, so that the button already shows as disabled while the
    // dialog is open.
    window.mirror();
    window.stopPolling();
    const std::optional<std::string> file = window.prompts().openFile(
        bezel ? "Select a self aligning bezel file" : "Select a TK480 dataset", bezel ? "Self aligning bezel *.rbz|*.rbz" : "TK480 dataset *.bv1|*.bv1",
        station.dataFolder.string());
    if (file) {
        ui::WaitCursor wait;
        std::optional<LoadedUpdate> loaded =
            ReadUpdateFile(*file, bezel ? UpdateFileKind::Bezel : UpdateFileKind::Dataset, window.prompts());
        if (loaded) {
            station.updateSet = std::move(loaded->set);
            if (!bezel) {
                station.dataset = std::move(loaded->model);
                // A new file's tree starts with its channels collapsed.
                if (auto* tree = window.control<QTreeWidget>(QStringLiteral("tvNotes")))
                    tree->clear();
                keepScratchCopy(station, window.prompts());
                showDataset(window);
                showInterfaces(window, station.updateSet.interfaceCodes);
            }
            wizard.UpdateFileLoaded(station.updateSet, bezel);
        }
    }
    // The SD path works without a card, so its polling stays off after the load.
    if (wizard.state.updateMode != SdUpdateFile)
        window.startPolling();
    wizard.UpdateFileLoadEnded();
    window.mirror();
}

} // namespace

void installUpdateFileActions(frmCardOptions& window)
{
    window.setAction(QString::fromStdString(ctl::bttnLoadDataset), [&window] { LoadUpdateFile(window); });
}

} // namespace cw
