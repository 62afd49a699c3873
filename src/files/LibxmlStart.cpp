/*
 * Runs xmlInitParser under a once_flag, so racing first callers wait until it has finished.
 */
#include "LibxmlStart.h"

#include <mutex>

#include <libxml/parser.h>

namespace zv::files {

void StartLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace zv::files
