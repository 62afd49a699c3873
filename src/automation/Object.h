#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Variant.h"

namespace zv::automation {

// An object reached by name at run time. Names are matched without regard
// to case. Every failure is raised as AutomationError.
class Object {
public:
    virtual ~Object() = default;

    // What stands for the object in messages, e.g. "MSXML2.DOMDocument.6.0".
    virtual std::string TypeName() const = 0;

    // Reads a property; a method named here is called without arguments.
    virtual Variant Get(std::string_view name) = 0;
    virtual void Put(std::string_view name, const Variant& value) = 0;
    // Calls a method; a property named here with no arguments is read.
    virtual Variant Call(std::string_view name, const std::vector<Variant>& arguments) = 0;
};

// An Object whose members are a table of functions filled in by the
// subclass's constructor. Dispatch finds the member, checks its use and turns
// whatever the member raises into AutomationError with the same text.
class DispatchObject : public Object {
public:
    explicit DispatchObject(std::string typeName) : typeName_(std::move(typeName)) {}
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    std::string TypeName() const override { return typeName_; }
    Variant Get(std::string_view name) override;
    void Put(std::string_view name, const Variant& value) override;
    Variant Call(std::string_view name, const std::vector<Variant>& arguments) override;

protected:
    using Getter = std::function<Variant()>;
    using Setter = std::function<void(const Variant&)>;
    using Method = std::function<Variant(const std::vector<Variant>&)>;

    // A property; without a setter it is read-only.
    void AddProperty(std::string name, Getter get, Setter put = nullptr);
    // A method taking exactly `argumentCount` arguments.
    void AddMethod(std::string name, std::size_t argumentCount, Method method);

private:
    struct Member {
        std::string name;
        Getter get;
        Setter put;
        Method call;
        std::size_t argumentCount = 0;
    };
    const Member& Find(std::string_view name) const;

    std::string typeName_;
    std::vector<Member> members_;
};

// ASCII letters compared without regard to case; other bytes must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zv::automation
