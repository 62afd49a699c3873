#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace zv::automation {

class Object;
// Objects are shared: a document keeps the schema cache it was given.
using ObjectRef = std::shared_ptr<Object>;

// An automation value: empty, a Boolean, a 32-bit integer, a text (UTF-8) or
// an object reference.
class Variant {
public:
    enum class Kind { Empty, Boolean, Integer, Text, Object };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    // Without it a string literal would become a Boolean.
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(ObjectRef value) : value_(std::move(value)) {}

    Kind GetKind() const { return static_cast<Kind>(value_.index()); }
    bool IsEmpty() const { return GetKind() == Kind::Empty; }

    // Coercions an automation server applies to its arguments. Each throws
    // AutomationError("Type mismatch ...") when the value cannot be taken so.
    bool ToBoolean() const;          // Boolean; integer (non-zero is true); "true"/"false" in any case
    std::int32_t ToInteger() const;  // integer; Boolean (true is -1); a decimal text
    std::string ToText() const;      // any value but an object: see Text()
    ObjectRef ToObject() const;      // an object reference that is not null

    // The value as a message shows it: empty as "", Booleans as "True" or
    // "False", integers in decimal, texts unchanged and an object as its
    // type name, which is stable for the object's whole life.
    std::string Text() const;

    // Same kind and same value; objects compare by identity.
    friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    // Order matches Kind.
    std::variant<std::monostate, bool, std::int32_t, std::string, ObjectRef> value_;
};

// The kind's name, for error texts: "Empty", "Boolean", "Integer", "String", "Dispatch".
const char* KindName(Variant::Kind kind);

}  // namespace zv::automation
