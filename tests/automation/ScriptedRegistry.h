#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/Registry.h"

namespace zv::test {

// A registry over a real one that records, in order, every object it makes
// and every member used on them (and on the objects they hand out), and fails
// the creations and members a test names, for failures a real object cannot
// be made to have.
//
// Journal entries: "new DOMDocument", "DOMDocument.async = False",
// "XMLSchemaCache.add(urn:a, a.xsd)", "DOMDocument.parseError",
// "release XMLSchemaCache". Object names drop "MSXML2." and ".6.0"; member
// names are written as the caller spelled them.
class ScriptedRegistry {
public:
    explicit ScriptedRegistry(const automation::Registry& real);

    // Creating `programId` fails with `text`.
    void FailCreation(const std::string& programId, const std::string& text);
    // Any use of `member` (any object, any letter case) fails with `text`.
    void FailMember(const std::string& member, const std::string& text);

    ScriptedRegistry(const ScriptedRegistry&) = delete;
    ScriptedRegistry& operator=(const ScriptedRegistry&) = delete;

    // `observer` is called with each journal entry as it is written, to look
    // at the window at that moment.
    void OnEntry(std::function<void(const std::string&)> observer) { state_->onEntry = std::move(observer); }

    const automation::Registry& Get() const { return registry_; }
    std::vector<std::string> Journal() const { return state_->journal; }

    struct State {
        std::vector<std::string> journal;
        std::map<std::string, std::string> failingMembers;  // lower-cased name -> text
        std::function<void(const std::string&)> onEntry;
        void Write(const std::string& entry);
    };

private:
    const automation::Registry& real_;
    std::shared_ptr<State> state_;
    automation::Registry registry_;
    std::map<std::string, std::string> failingCreations_;
};

}  // namespace zv::test
