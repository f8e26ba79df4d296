// Page 8's bezel colours and behaviours: the controls forward their events to the station's bezel
// settings, and the page mirrors those settings (check boxes, options, sliders, previews, covering panels).
#pragma once

namespace cw {

class PageHost;

void installBezelActions(PageHost& window);

} // namespace cw
