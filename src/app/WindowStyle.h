#pragma once

class QStyle;

namespace zv::app {

// The platform's style with check box and radio button indicators of the
// classic 13-pixel size and a 3-pixel gap to their captions, so the captions
// fit the controls' fixed design widths.
QStyle* CreateWindowStyle();

}  // namespace zv::app
