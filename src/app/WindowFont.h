#pragma once
#include <QFont>

namespace zv::app {

// The window's font: "MS Sans Serif" 8 pt (11 pixels at 96 dpi) where the
// machine has it, else the closest sans-serif face of the same pixel height.
QFont WindowFont();

}  // namespace zv::app
