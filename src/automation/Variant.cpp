/*
 * Turns a stored automation value into a requested type or into message text. ToBoolean, ToInteger
 * and ToObject probe the variant for the alternatives they accept, and whatever falls through
 * reaches Mismatch, which throws AutomationError. ToText shares its formatting with Text but
 * refuses objects, while Text accepts every kind.
 */
#include "Variant.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "AutomationError.h"
#include "Object.h"

namespace zv::automation {

namespace {

[[noreturn]] void Mismatch(Variant::Kind from, const char* to) {
    throw AutomationError(std::string("Type mismatch: ") + KindName(from) + " cannot be taken as " + to);
}

}  // namespace

const char* KindName(Variant::Kind kind) {
    switch (kind) {
        case Variant::Kind::Empty: return "Empty";
        case Variant::Kind::Boolean: return "Boolean";
        case Variant::Kind::Integer: return "Integer";
        case Variant::Kind::Text: return "String";
        case Variant::Kind::Object: return "Dispatch";
    }
    return "?";
}

bool Variant::ToBoolean() const {
    if (const auto* b = std::get_if<bool>(&value_)) return *b;
    if (const auto* i = std::get_if<std::int32_t>(&value_)) return *i != 0;
    if (const auto* s = std::get_if<std::string>(&value_)) {
        // Numeric text is not read here: "1" matches neither word and raises the mismatch,
        // although the integer 1 is true.
        if (EqualsIgnoringCase(*s, "true")) return true;
        if (EqualsIgnoringCase(*s, "false")) return false;
    }
    Mismatch(GetKind(), "Boolean");
}

std::int32_t Variant::ToInteger() const {
    if (const auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    if (const auto* b = std::get_if<bool>(&value_)) return *b ? -1 : 0;
    if (const auto* s = std::get_if<std::string>(&value_)) {
        if (!s->empty()) {
            // strtoll reports overflow only through errno, so a stale value is cleared first. The
            // parse must also reach the end: "12" gives 12, while "12a" and "3000000000" fall to
            // the mismatch.
            errno = 0;
            char* end = nullptr;
            const long long n = std::strtoll(s->c_str(), &end, 10);
            if (errno == 0 && *end == '\0' && n >= std::numeric_limits<std::int32_t>::min() &&
                n <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(n);
        }
    }
    Mismatch(GetKind(), "Integer");
}

std::string Variant::ToText() const {
    if (GetKind() == Kind::Object) Mismatch(Kind::Object, "String");
    return Text();
}

ObjectRef Variant::ToObject() const {
    // A null reference still has the Object kind but fails here too, with "Dispatch" named on both
    // sides of the message.
    if (const auto* o = std::get_if<ObjectRef>(&value_))
        if (*o) return *o;
    Mismatch(GetKind(), "Dispatch");
}

std::string Variant::Text() const {
    switch (GetKind()) {
        case Kind::Empty: return {};
        case Kind::Boolean: return std::get<bool>(value_) ? "True" : "False";
        case Kind::Integer: return std::to_string(std::get<std::int32_t>(value_));
        case Kind::Text: return std::get<std::string>(value_);
        case Kind::Object: {
            const ObjectRef& object = std::get<ObjectRef>(value_);
            return object ? object->TypeName() : "Nothing";
        }
    }
    return {};
}

}  // namespace zv::automation
