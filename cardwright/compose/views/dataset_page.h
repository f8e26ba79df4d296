// Pages 5 to 7 as the dataset shows on them: the load button, the note tree with its channel menu, and
// the ccTalk, MDB and ID003 value lists with their in-place editors.
#pragma once

#include "compose/interface_page.h"

#include <QString>

namespace cw {

class PageHost;

// The value lists of page 7 (the interface page shows the ones its interface uses).
inline const QString kCctChannelList = QString::fromStdString(ifc::lvCCTChannels);
inline const QString kCctCountryList = QString::fromStdString(ifc::lvCCTMultipliers);
inline const QString kMdbList = QString::fromStdString(ifc::lvMDB);
inline const QString kId003List = QString::fromStdString(ifc::lvID003);

// The load button, the tree's context menu and the list editors.
void installDatasetActions(PageHost& window);

// Redraws the tree and the lists from the station's dataset model.
void showDataset(PageHost& window);

} // namespace cw
