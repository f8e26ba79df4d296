// The pages of the main window: page 0 (programmer and card status) to page 4 (statistics cards) here,
// the update pages 5 to 10 in update_pages.h, and the title banner. Each builder creates the page's named
// controls with their designed captions and sizes.
#pragma once

class QWidget;

namespace cw {

void buildBanner(QWidget* window, int width);
void buildStatusPage(QWidget* page);
void buildFunctionPage(QWidget* page);
void buildFormatPage(QWidget* page);
void buildUploadPage(QWidget* page);
void buildStatsPage(QWidget* page);

} // namespace cw
