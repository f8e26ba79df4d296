// Pages 5 to 7 as the dataset shows on them: the load button, the note tree with its channel menu, and
// the ccTalk, MDB and ID003 value lists with their in-place editors.
#pragma once

#include <QString>

class QWidget;

namespace cw {

class frmCardOptions;

// Names of the value lists (page 7) and the list editors.
inline const QString kCctChannelList = QStringLiteral("lvCCTChannels");
inline const QString kCctCountryList = QStringLiteral("lvCCTCountries");
inline const QString kMdbList = QStringLiteral("lvMDB");
inline const QString kId003List = QStringLiteral("lvID003");

// The four value lists, hidden until an interface that uses them is chosen.
void buildValueLists(QWidget* page);

// The load button, the tree's context menu and the list editors.
void installDatasetActions(frmCardOptions& window);

// Redraws the tree and the lists from the station's dataset model.
void showDataset(frmCardOptions& window);

} // namespace cw
