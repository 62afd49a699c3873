/*
 * Keeps a list of program identifiers with their factories, which creation searches in order,
 * turning a factory's standard exceptions into AutomationError.
 */
#include "Registry.h"

#include <exception>
#include <utility>

#include "AutomationError.h"

namespace zv::automation {

void Registry::Register(std::string programId, Factory factory) {
    // A repeated identifier keeps its first spelling and place; only its factory changes.
    for (Entry& entry : entries_) {
        if (EqualsIgnoringCase(entry.programId, programId)) {
            entry.factory = std::move(factory);
            return;
        }
    }
    entries_.push_back({std::move(programId), std::move(factory)});
}

ObjectRef Registry::Create(std::string_view programId) const {
    for (const Entry& entry : entries_) {
        if (!EqualsIgnoringCase(entry.programId, programId)) continue;
        ObjectRef object;
        try {
            object = entry.factory();
        } catch (const AutomationError&) {
            throw;
        } catch (const std::exception& error) {
            // An empty factory ends up here too, since calling an empty std::function throws
            // std::bad_function_call.
            throw AutomationError(error.what());
        }
        if (!object) throw AutomationError("Class \"" + std::string(programId) + "\" made no object");
        return object;
    }
    throw AutomationError("Invalid class string: no class is registered as \"" + std::string(programId) + "\"");
}

}  // namespace zv::automation
