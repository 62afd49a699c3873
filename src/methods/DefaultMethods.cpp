/*
 * Fills a method table with one forwarding lambda per method, whose single argument picks the
 * overload that takes only the request.
 */
#include "DefaultMethods.h"

#include "Weryfikacja1.h"
#include "Weryfikacja2.h"
#include "Weryfikacja3.h"

namespace zv {

MethodTable DefaultMethods() {
    MethodTable table;
    table.Weryfikacja1 = [](ValidationRequest& form) { return Weryfikacja1(form); };
    table.Weryfikacja2 = [](ValidationRequest& form) { return Weryfikacja2(form); };
    table.Weryfikacja3 = [](ValidationRequest& form) { return Weryfikacja3(form); };
    return table;
}

}  // namespace zv
