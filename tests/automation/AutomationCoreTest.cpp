/*
 * Tests the automation layer: objects whose members are called by name, the variant values passed
 * to them, and the registry that creates objects from a program id. The Sample class supplies
 * members of different shapes, and the tests reach them only through Get, Put and Call, as a
 * script would. Failures are expected as AutomationError, mostly with the exact text, because that
 * text is what the caller gets to see.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "automation/AutomationError.h"
#include "automation/Object.h"
#include "automation/Registry.h"
#include "automation/Variant.h"

namespace zv::automation {
namespace {

// A small object with one member of each shape.
class Sample : public DispatchObject {
public:
    Sample() : DispatchObject("Test.Sample.1") {
        AddProperty("async", [this] { return Variant(async); }, [this](const Variant& v) { async = v.ToBoolean(); });
        // Registered without a setter, which is what makes it read-only.
        AddProperty("parseError", [] { return Variant(std::int32_t{7}); });
        AddMethod("add", 2, [this](const std::vector<Variant>& a) {
            // Indexes a[0] and a[1] without a check and so relies on Call refusing a wrong number
            // of arguments first.
            added = a[0].ToText() + "|" + a[1].ToText();
            return Variant();
        });
        AddMethod("load", 1, [](const std::vector<Variant>&) -> Variant {
            // A foreign exception type whose text has a non-ASCII letter and a trailing space, so
            // that trimming or re-encoding on the way out would show.
            throw std::runtime_error("Nie można odnaleźć pliku ");
        });
    }
    bool async = true;
    std::string added;
};

TEST(AutomationObject, MembersAreFoundWhateverTheLetterCase) {
    for (const char* name : {"async", "ASYNC", "Async", "aSyNc"}) {
        SCOPED_TRACE(name);
        // A new object for each spelling: async starts as true, so reading false proves that this
        // very Put reached it.
        Sample object;
        object.Put(name, false);
        EXPECT_EQ(object.Get(name), Variant(false));
    }
    for (const char* name : {"add", "ADD", "Add"}) {
        SCOPED_TRACE(name);
        Sample object;
        object.Call(name, {"urn:ns", "a.xsd"});
        EXPECT_EQ(object.added, "urn:ns|a.xsd");
    }
    Sample object;
    EXPECT_EQ(object.Get("PARSEERROR"), Variant(std::int32_t{7}));
}

TEST(AutomationObject, MisuseFailsWithATextNamingTheMemberAndTheObject) {
    struct Case {
        const char* name;
        std::function<void(Sample&)> use;
        const char* expected;
    };
    // An unknown member is quoted as the caller wrote it, a known one as it was registered:
    // putting "ParseError" is answered with "parseError".
    const Case cases[] = {
        {"unknown get", [](Sample& o) { o.Get("resolveExternal"); },
         "\"resolveExternal\" is not a member of Test.Sample.1"},
        {"unknown put", [](Sample& o) { o.Put("Schemas", Variant()); }, "\"Schemas\" is not a member of Test.Sample.1"},
        {"read-only", [](Sample& o) { o.Put("ParseError", 1); }, "\"parseError\" of Test.Sample.1 cannot be set"},
        {"method put", [](Sample& o) { o.Put("add", 1); }, "\"add\" of Test.Sample.1 cannot be set"},
        {"too few", [](Sample& o) { o.Call("add", {"urn:ns"}); },
         "\"add\" of Test.Sample.1 takes 2 argument(s), not 1"},
        {"property with arguments", [](Sample& o) { o.Call("async", {true}); },
         "\"async\" of Test.Sample.1 takes 0 argument(s), not 1"},
        {"method without its argument", [](Sample& o) { o.Get("load"); },
         "\"load\" of Test.Sample.1 takes 1 argument(s), not 0"},
        {"wrong type", [](Sample& o) { o.Put("async", "maybe"); },
         "Type mismatch: String cannot be taken as Boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample object;
        try {
            c.use(object);
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& error) {
            EXPECT_STREQ(error.what(), c.expected);
        }
    }
}

TEST(AutomationObject, FailingMemberRaisesAutomationErrorWithTheUnderlyingTextUnchanged) {
    Sample object;
    try {
        object.Call("LOAD", {"x.xml"});
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_STREQ(error.what(), "Nie można odnaleźć pliku ");
    }
}

TEST(AutomationVariant, CoercionsAndMismatches) {
    EXPECT_TRUE(Variant(std::int32_t{-1}).ToBoolean());
    EXPECT_FALSE(Variant(std::int32_t{0}).ToBoolean());
    EXPECT_TRUE(Variant("TRUE").ToBoolean());
    // True becomes -1, not 1, while in the other direction -1 reads as true and 0 as false.
    EXPECT_EQ(Variant(true).ToInteger(), -1);
    // The smallest 32-bit value is still accepted; 2147483648 in the list below is one above the
    // largest and must fail.
    EXPECT_EQ(Variant("-2147483648").ToInteger(), INT32_MIN);
    EXPECT_EQ(Variant(std::int32_t{-5}).ToText(), "-5");

    // Conversions are strict: the text "1" is no Boolean, "12ab" is not cut to 12, and a null
    // reference fails as an object although Text() shows it as "Nothing".
    const std::vector<std::pair<const char*, std::function<void()>>> mismatches = {
        {"empty as Boolean", [] { Variant().ToBoolean(); }},
        {"text as Boolean", [] { Variant("1").ToBoolean(); }},
        {"text too big", [] { Variant("2147483648").ToInteger(); }},
        {"text with tail", [] { Variant("12ab").ToInteger(); }},
        {"empty text", [] { Variant("").ToInteger(); }},
        {"object as text", [] { Variant(ObjectRef(std::make_shared<Sample>())).ToText(); }},
        {"text as object", [] { Variant("Test.Sample.1").ToObject(); }},
        {"null object", [] { Variant(ObjectRef()).ToObject(); }},
    };
    for (const auto& [name, use] : mismatches) {
        SCOPED_TRACE(name);
        EXPECT_THROW(use(), AutomationError);
    }
}

TEST(AutomationVariant, TextForMessages) {
    const ObjectRef object = std::make_shared<Sample>();
    EXPECT_EQ(Variant().Text(), "");
    EXPECT_EQ(Variant(false).Text(), "False");
    EXPECT_EQ(Variant(std::int32_t{-1072897500}).Text(), "-1072897500");
    // A control character comes through unescaped.
    EXPECT_EQ(Variant("a\rb").Text(), "a\rb");
    // An object reads as its type name: the same for every object of the
    // type and for the object's whole life, never an address.
    EXPECT_EQ(Variant(object).Text(), "Test.Sample.1");
    EXPECT_EQ(Variant(ObjectRef(std::make_shared<Sample>())).Text(), Variant(object).Text());
    EXPECT_EQ(Variant(ObjectRef()).Text(), "Nothing");
}

TEST(AutomationRegistry, CreatesByProgramIdWhateverTheLetterCaseAndNamesAnUnknownOne) {
    Registry registry;
    registry.Register("Test.Sample.1", [] { return std::make_shared<Sample>(); });

    EXPECT_EQ(registry.Create("TEST.sample.1")->TypeName(), "Test.Sample.1");
    // Compares the references, not the contents: a second Create must give a new object.
    EXPECT_NE(registry.Create("Test.Sample.1"), registry.Create("Test.Sample.1"));
    try {
        registry.Create("Test.Sample.2");
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_STREQ(error.what(), "Invalid class string: no class is registered as \"Test.Sample.2\"");
    }
}

TEST(AutomationRegistry, ACopyCanReplaceAFactoryAndAFailingFactoryKeepsItsText) {
    Registry registry;
    registry.Register("Test.Sample.1", [] { return std::make_shared<Sample>(); });
    // Copied before the replacement, so the original must keep its own factory. The new one is
    // registered in lower case and still has to replace the old entry instead of standing beside
    // it.
    Registry failing = registry;
    failing.Register("test.sample.1", []() -> ObjectRef { throw std::runtime_error("Brak pamięci"); });

    EXPECT_NO_THROW(registry.Create("Test.Sample.1"));
    try {
        failing.Create("Test.Sample.1");
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_STREQ(error.what(), "Brak pamięci");
    }
}

}  // namespace
}  // namespace zv::automation
