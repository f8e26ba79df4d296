// Pages 5 to 10 of the main window: the update card and SD update file pages. Their actions and the
// filling of their lists belong to the update composition; these builders create the named controls.
#pragma once

class QWidget;

namespace cw {

void buildDatasetPage(QWidget* page);
void buildChannelPage(QWidget* page);
void buildInterfacePage(QWidget* page);
void buildBezelPage(QWidget* page);
void buildWritePage(QWidget* page);
void buildSdChoicePage(QWidget* page);

} // namespace cw
