/*
 * Wraps the objects of a real registry so that tests can watch their use and make it fail. A
 * creation first looks for a scripted failure, then puts the real object in an Intercepted, whose
 * Get, Put and Call go through Use before the real object sees them. Objects in results are
 * wrapped, and wrapped arguments are unwrapped. The journal and the member failures lie in one
 * State that the registry shares with its wrappers.
 */
#include "ScriptedRegistry.h"

#include <cctype>

#include "automation/MsxmlObjects.h"
#include "automation/AutomationError.h"

namespace zv::test {

using automation::AutomationError;
using automation::Object;
using automation::ObjectRef;
using automation::Variant;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "MSXML2.DOMDocument.6.0" loses 7 characters in front and 4 at the end and gives "DOMDocument".
// The comparison is case-sensitive, so "Msxml2." would stay.
std::string ShortName(std::string name) {
    if (name.rfind("MSXML2.", 0) == 0) name.erase(0, 7);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".6.0") == 0) name.erase(name.size() - 4);
    return name;
}

class Intercepted : public Object {
public:
    Intercepted(ObjectRef inner, std::shared_ptr<ScriptedRegistry::State> state, bool journalRelease)
        : inner_(std::move(inner)), state_(std::move(state)), journalRelease_(journalRelease) {}
    ~Intercepted() override {
        // The destructor body runs before inner_ is let go, so Name() can still ask the real
        // object for its type.
        if (journalRelease_) state_->Write("release " + Name());
    }

    std::string TypeName() const override { return inner_->TypeName(); }

    Variant Get(std::string_view name) override {
        Use(std::string(name));
        return Wrap(inner_->Get(name));
    }
    void Put(std::string_view name, const Variant& value) override {
        Use(std::string(name) + " = " + value.Text(), name);
        inner_->Put(name, Unwrap(value));
    }
    Variant Call(std::string_view name, const std::vector<Variant>& arguments) override {
        std::string entry = std::string(name) + "(";
        std::vector<Variant> inner;
        for (const Variant& a : arguments) {
            entry += (inner.empty() ? "" : ", ") + a.Text();
            inner.push_back(Unwrap(a));
        }
        Use(entry + ")", name);
        return Wrap(inner_->Call(name, inner));
    }

    static Variant Unwrap(const Variant& value) {
        if (value.GetKind() != Variant::Kind::Object) return value;
        // The real object gets the real object behind the wrapper, not an Intercepted it knows
        // nothing about.
        if (auto wrapped = std::dynamic_pointer_cast<Intercepted>(value.ToObject())) return wrapped->inner_;
        return value;
    }

private:
    std::string Name() const { return ShortName(inner_->TypeName()); }

    void Use(const std::string& entry, std::string_view member = {}) {
        // Written before the failure is looked up, so a use that fails is journaled too, while the
        // real object stays untouched.
        state_->Write(Name() + "." + entry);
        // Get passes no member because its entry is the bare name. The entries of Put and Call
        // also hold values, which would spoil the key.
        const std::string key = Lower(std::string(member.empty() ? entry : member));
        auto failure = state_->failingMembers.find(key);
        if (failure != state_->failingMembers.end()) throw AutomationError(failure->second);
    }

    Variant Wrap(const Variant& value) {
        if (value.GetKind() != Variant::Kind::Object) return value;
        // Each result gets a new wrapper, even for the same object, so journaling their releases
        // would give one entry per wrapper. Only created objects journal theirs.
        return Variant(ObjectRef(std::make_shared<Intercepted>(value.ToObject(), state_, false)));
    }

    ObjectRef inner_;
    std::shared_ptr<ScriptedRegistry::State> state_;
    bool journalRelease_;
};

}  // namespace

void ScriptedRegistry::State::Write(const std::string& entry) {
    journal.push_back(entry);
    if (onEntry) onEntry(entry);
}

ScriptedRegistry::ScriptedRegistry(const automation::Registry& real)
    : real_(real), state_(std::make_shared<State>()) {
    for (const char* programId : {automation::SchemaCacheProgramId, automation::DOMDocumentProgramId}) {
        const std::string id = programId;
        // The id is copied because the maker runs after this loop pass has ended. It also holds
        // this, so the ScriptedRegistry must outlive its use.
        registry_.Register(id, [this, id]() -> ObjectRef {
            state_->Write("new " + ShortName(id));
            auto failure = failingCreations_.find(Lower(id));
            if (failure != failingCreations_.end()) throw AutomationError(failure->second);
            return std::make_shared<Intercepted>(real_.Create(id), state_, true);
        });
    }
}

void ScriptedRegistry::FailCreation(const std::string& programId, const std::string& text) {
    failingCreations_[Lower(programId)] = text;
}

void ScriptedRegistry::FailMember(const std::string& member, const std::string& text) {
    // The map is shared, so wrappers made earlier obey this as well. A second call for the same
    // member replaces the text.
    state_->failingMembers[Lower(member)] = text;
}

}  // namespace zv::test
