/*
 * Keeps a list of named members, each a getter and setter pair or a method, and runs them by name.
 * Derived classes fill the list through AddProperty and AddMethod; Get, Put and Call then find the
 * member, check that the use is allowed and run its body inside Guarded. Failures derived from
 * std::exception in a body therefore reach the caller as AutomationError.
 */
#include "Object.h"

#include <exception>
#include <utility>

#include "AutomationError.h"

namespace zv::automation {

namespace {

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Runs a member's body; its failure leaves as AutomationError carrying the
// original text, which is what the caller shows.
template <typename Body>
auto Guarded(Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const AutomationError&) {
        // This handler has to stand before the one below, which would also catch AutomationError
        // and build a new one from its text.
        throw;
    } catch (const std::exception& error) {
        throw AutomationError(error.what());
    }
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

void DispatchObject::AddProperty(std::string name, Getter get, Setter put) {
    Member member;
    member.name = std::move(name);
    member.get = std::move(get);
    member.put = std::move(put);
    members_.push_back(std::move(member));
}

void DispatchObject::AddMethod(std::string name, std::size_t argumentCount, Method method) {
    Member member;
    member.name = std::move(name);
    member.call = std::move(method);
    member.argumentCount = argumentCount;
    members_.push_back(std::move(member));
}

// Searches in the order of registration, so of two members with the same name the first is used.
// The reference points into members_ and is invalidated if a member is added.
const DispatchObject::Member& DispatchObject::Find(std::string_view name) const {
    for (const Member& member : members_)
        if (EqualsIgnoringCase(member.name, name)) return member;
    throw AutomationError(Quoted(name) + " is not a member of " + typeName_);
}

// Since it goes through Call with no arguments, a method registered with zero arguments can be
// read like a property.
Variant DispatchObject::Get(std::string_view name) { return Call(name, {}); }

void DispatchObject::Put(std::string_view name, const Variant& value) {
    const Member& member = Find(name);
    // Methods have no setter either, so assigning to one ends here too.
    if (!member.put) throw AutomationError(Quoted(member.name) + " of " + typeName_ + " cannot be set");
    Guarded([&] { member.put(value); });
}

Variant DispatchObject::Call(std::string_view name, const std::vector<Variant>& arguments) {
    const Member& member = Find(name);
    // A property counts as taking no arguments: "length" with one argument is refused before its
    // getter runs.
    const std::size_t expected = member.call ? member.argumentCount : 0;
    if (arguments.size() != expected)
        throw AutomationError(Quoted(member.name) + " of " + typeName_ + " takes " + std::to_string(expected) +
                              " argument(s), not " + std::to_string(arguments.size()));
    if (member.call) return Guarded([&] { return member.call(arguments); });
    if (!member.get) throw AutomationError(Quoted(member.name) + " of " + typeName_ + " cannot be read");
    return Guarded([&] { return member.get(); });
}

}  // namespace zv::automation
