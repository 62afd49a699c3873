// The validator library's controlled entry point: stopping, progress and
// every error.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace {

using zv::autostring::ToUtf16;
using zv::autostring::ToUtf8;

const std::string kData = std::string(ZV_TEST_DATA) + "/mwxmlvalidator/";

// Holds its own copies of the path and the reason, so the tests can read them after the callback
// has returned.
struct Reported {
    int64_t line;
    int64_t column;
    int64_t offset;
    std::string path;
    std::string reason;
};

// What the callbacks saw during one call.
struct Seen {
    std::vector<Reported> errors;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    // The control points at this member, so a Seen must stay in place while a call uses it.
    volatile int32_t cancel = 0;
    int stopAfterReads = -1;  // raise the stop flag at this progress call
};

// Path and reason must not be null, because a std::string is built from each.
void OnError(void* context, int64_t line, int64_t column, int64_t offset, const char* path, const char* reason) {
    static_cast<Seen*>(context)->errors.push_back(Reported{line, column, offset, path, reason});
}

void OnProgress(void* context, uint64_t read, uint64_t total) {
    auto* seen = static_cast<Seen*>(context);
    seen->progress.emplace_back(read, total);
    // The count includes the current call. With stopAfterReads = 1 the first call compares 1 > 1
    // and goes on, the second compares 2 > 1 and raises the flag, so two entries are recorded. A
    // negative value never stops.
    if (seen->stopAfterReads >= 0 && static_cast<int>(seen->progress.size()) > seen->stopAfterReads) seen->cancel = 1;
}

struct Call {
    int32_t status = 0;
    int32_t line = 0;
    int32_t column = 0;
    std::string message;
};

// Makes one call and copies the message out before freeing the result's strings, so callers have
// nothing to release. It also checks on each call that the returned status and the one in the
// record agree.
Call Validate(const std::string& xml, const std::string& schema, const TValidationControl* control,
         const TValidationLimits* limits = nullptr) {
    TValidationResult result{};
    // Named variables, because the pointers passed below must stay valid for the whole call.
    const std::u16string xml16 = ToUtf16(xml);
    const std::u16string schema16 = ToUtf16(schema);
    Call call;
    call.status = ValidateFilePathControlled(xml16.c_str(), schema16.c_str(), &result, limits, control);
    EXPECT_EQ(call.status, result.StatusCode);
    call.line = result.LineNumer;
    call.column = result.LinePosition;
    call.message = ToUtf8(result.ErrorMessage);
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);
    return call;
}

// The control stores addresses inside seen, so seen has to outlive it. Without everyError the
// Error member is null, which is what makes the library stop at the first error.
TValidationControl ControlFor(Seen& seen, bool everyError) {
    TValidationControl control{};
    control.Size = sizeof control;
    control.Cancel = &seen.cancel;
    control.Context = &seen;
    control.Progress = &OnProgress;
    control.Error = everyError ? &OnError : nullptr;
    return control;
}

// Validity errors in document order, each with the element's path as the
// document writes it (prefix included, position among same-named siblings);
// the record keeps the first.
TEST(Controlled, ReportsEveryErrorInDocumentOrderWithThePath) {
    Seen seen;
    const TValidationControl control = ControlFor(seen, true);
    const Call call = Validate(kData + "errors-everywhere.xml", kData + "order.xsd", &control);

    EXPECT_EQ(call.status, MWXV_INVALID);
    EXPECT_EQ(call.line, 4);
    EXPECT_EQ(call.column, 69);
    EXPECT_NE(call.message.find("1.005"), std::string::npos) << call.message;
    // The first of several same-named siblings is written without a number, the later ones as [3]
    // or [4]. The unknown z:Cena is reported twice: at the element itself and again when its
    // parent ends.
    struct {
        int64_t line, column;
        std::string path;
        std::string reasonHas;
    } const expected[] = {
        {4, 69, "/z:Zamowienie/z:Pozycja/z:Ilosc", "1.005"},
        {6, 21, "/z:Zamowienie/z:Pozycja[3]", "'x'"},          // an attribute, in its start tag
        {7, 53, "/z:Zamowienie/z:Pozycja[4]/z:Cena", "z:Cena"},  // an element the schema lacks
        {7, 75, "/z:Zamowienie/z:Pozycja[4]", "z:Cena"},         // Xerces: at the parent's end tag
    };
    // Must stop the test on a mismatch, since the loop indexes seen.errors by the expected count.
    ASSERT_EQ(seen.errors.size(), std::size(expected));
    int64_t lastOffset = 0;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Reported& r = seen.errors[i];
        EXPECT_EQ(r.line, expected[i].line);
        EXPECT_EQ(r.column, expected[i].column);
        EXPECT_EQ(r.path, expected[i].path);
        EXPECT_NE(r.reason.find(expected[i].reasonHas), std::string::npos) << r.reason;
        // Names in a reason appear with the document's prefix, not with the namespace in braces.
        EXPECT_EQ(r.reason.find("{http"), std::string::npos) << r.reason;
        EXPECT_GT(r.offset, lastOffset);
        lastOffset = r.offset;
    }
    // The callback and the result record give the same text for the first error.
    EXPECT_EQ(seen.errors[0].reason, call.message);
}

// Without an error callback the check ends at the first error, as
// ValidateFilePath does; a malformed document ends at its fault either way.
TEST(Controlled, StopsAtTheFirstErrorUnlessEveryErrorIsWanted) {
    // In the firstOnly row 0 errors are reported although the document is invalid: there is no
    // callback to receive them, and only the status tells.
    struct {
        const char* name;
        std::string xml;
        bool everyError;
        int32_t status;
        std::size_t reported;
    } const cases[] = {
        {"firstOnly", kData + "errors-everywhere.xml", false, MWXV_INVALID, 0},
        {"malformed", kData + "malformed-missing-end-tag.xml", true, MWXV_NOT_WELL_FORMED, 1},
        {"valid", kData + "valid.xml", true, MWXV_VALID, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const TValidationControl control = ControlFor(seen, c.everyError);
        EXPECT_EQ(Validate(c.xml, kData + "order.xsd", &control).status, c.status);
        EXPECT_EQ(seen.errors.size(), c.reported);
    }
}

TEST(Controlled, ProgressGrowsToTheFileSize) {
    Seen seen;
    const TValidationControl control = ControlFor(seen, false);
    EXPECT_EQ(Validate(kData + "valid.xml", kData + "order.xsd", &control).status, MWXV_VALID);
    ASSERT_FALSE(seen.progress.empty());
    const uint64_t size = std::filesystem::file_size(kData + "valid.xml");
    uint64_t last = 0;
    for (const auto& [read, total] : seen.progress) {
        EXPECT_EQ(total, size);
        // Equal values are allowed, so a read that brings nothing new is no failure, but the count
        // may never fall. The last call must reach the full size.
        EXPECT_GE(read, last);
        last = read;
    }
    EXPECT_EQ(last, size);
}

// A stop asked before the call, between two reads of the document, or while
// a schema compiles for minutes ends the call with MWXV_CANCELLED.
TEST(Controlled, StopFlagEndsTheCallAtAnyStage) {
    {
        SCOPED_TRACE("before the call");
        Seen seen;
        seen.cancel = 1;
        const TValidationControl control = ControlFor(seen, false);
        EXPECT_EQ(Validate(kData + "valid.xml", kData + "order.xsd", &control).status, MWXV_CANCELLED);
        // The flag is looked at before any of the document is read.
        EXPECT_TRUE(seen.progress.empty());
    }
    {
        SCOPED_TRACE("between reads");
        const std::string big = (std::filesystem::temp_directory_path() / "zv-dll-stop.xml").string();
        {
            // The inner block closes the stream, so the whole file is on disk before Validate
            // opens it.
            std::ofstream out(big, std::ios::binary);
            out << "<?xml version=\"1.0\"?>\n<Zamowienie xmlns=\"http://zvsondrex.test/zamowienie\"><Numer>1</Numer>\n";
            // 20000 items make the file large enough to need more than two reads, so that a stop
            // at the second one comes before the end.
            for (int i = 1; i <= 20000; ++i)
                out << "<Pozycja lp=\"" << i << "\"><Nazwa>Śruba</Nazwa><Ilosc>1</Ilosc></Pozycja>\n";
            out << "</Zamowienie>\n";
        }
        Seen seen;
        seen.stopAfterReads = 1;
        const TValidationControl control = ControlFor(seen, true);
        EXPECT_EQ(Validate(big, kData + "order.xsd", &control).status, MWXV_CANCELLED);
        // The flag went up during the second progress call, and no third one followed. The next
        // check shows that part of the file was still unread.
        EXPECT_EQ(seen.progress.size(), 2u);
        EXPECT_LT(seen.progress.back().first, seen.progress.back().second);
        std::filesystem::remove(big);
    }
    {
        SCOPED_TRACE("while the schema compiles");
        Seen seen;
        const TValidationControl control = ControlFor(seen, false);
        // Wide limits, so that the stop flag and not a limit ends this call. The ull suffix is
        // needed: 4 << 30 does not fit in a 32-bit int.
        const TValidationLimits generous{3'600'000, 4ull << 30, 0};
        // Validate blocks this thread, so another one has to raise the flag. The compilation must
        // last longer than the 200 ms wait, otherwise the call ends with another status.
        std::thread stopper([&seen] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            seen.cancel = 1;
        });
        const Call call = Validate(kData + "explosive.xml", kData + "explosive-maxoccurs-group.xsd", &control, &generous);
        // Joined before seen goes out of scope, because the thread writes to it; a std::thread
        // destroyed while still joinable would end the program.
        stopper.join();
        EXPECT_EQ(call.status, MWXV_CANCELLED) << call.message;
    }
}

// A caller built against an older, shorter control: members past its Size
// are never touched.
TEST(Controlled, MembersBeyondTheGivenSizeAreIgnored) {
    Seen seen;
    seen.cancel = 1;
    TValidationControl control = ControlFor(seen, true);
    // Size ends just before Cancel, so the raised flag lies outside the part the library may read.
    // The call therefore ends as MWXV_INVALID instead of MWXV_CANCELLED, and neither callback is
    // used although both are set.
    control.Size = offsetof(TValidationControl, Cancel);
    EXPECT_EQ(Validate(kData + "errors-everywhere.xml", kData + "order.xsd", &control).status, MWXV_INVALID);
    EXPECT_TRUE(seen.errors.empty());
    EXPECT_TRUE(seen.progress.empty());
    // The control is optional: with null for it and for the limits, the call is a plain
    // validation.
    EXPECT_EQ(Validate(kData + "valid.xml", kData + "order.xsd", nullptr).status, MWXV_VALID);
}

}  // namespace
