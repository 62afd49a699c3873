#pragma once

namespace zv {

// The maker's credit line: the caption of the window's credit label and the
// design value of the stored value ZV. UTF-8.
inline constexpr const char* CreditLine = "autor: zespół zvSondrex";

}  // namespace zv
