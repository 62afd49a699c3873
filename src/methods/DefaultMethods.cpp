#include "DefaultMethods.h"

#include <stdexcept>

namespace zv {

namespace {
ValidationMethod NotBuilt(const char* name) {
    return [name](ValidationRequest&) -> bool {
        throw std::runtime_error(std::string("Metoda \"") + name + "\" is not available in this build");
    };
}
}  // namespace

MethodTable DefaultMethods() {
    MethodTable table;
    table.Weryfikacja1 = NotBuilt("MSXML6");
    table.Weryfikacja2 = NotBuilt("IXMLDOM");
    table.Weryfikacja3 = NotBuilt("Validate.dll");
    return table;
}

}  // namespace zv
