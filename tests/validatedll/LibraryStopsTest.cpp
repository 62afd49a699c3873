// The validator library under stops, spent budgets and calls from several
// threads: every call ends with its status, leaves no file open, and never
// takes the process down. Runs under AddressSanitizer and ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "OpenFiles.h"
#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"


namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kData = std::string(ZV_TEST_DATA) + "/mwxmlvalidator/";

void Raise(volatile int32_t& flag) { __atomic_store_n(&flag, 1, __ATOMIC_RELAXED); }

struct Verdict {
    int32_t status = 0;
    std::string message;
};

Verdict Validate(const std::string& xml, const std::string& schema, const TValidationLimits* limits,
            const TValidationControl* control) {
    const std::u16string xml16 = zv::autostring::ToUtf16(xml);
    const std::u16string schema16 = zv::autostring::ToUtf16(schema);
    TValidationResult result{};
    Verdict v;
    v.status = ValidateFilePathControlled(xml16.c_str(), schema16.c_str(), &result, limits, control);
    v.message = zv::autostring::ToUtf8(result.ErrorMessage);
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);
    return v;
}

// A document long enough that a stop lands while it is read.
std::string WriteOrder(const fs::path& folder, int rows) {
    const std::string path = (folder / "zamowienie.xml").string();
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<Zamowienie xmlns=\"http://zvsondrex.test/zamowienie\"><Numer>1</Numer>\n";
    for (int i = 1; i <= rows; ++i) out << "<Pozycja lp=\"" << i << "\"><Nazwa>Śruba</Nazwa><Ilosc>1</Ilosc></Pozycja>\n";
    out << "</Zamowienie>\n";
    return path;
}

void CountError(void* context, int64_t, int64_t, int64_t, const char*, const char*) {
    ++*static_cast<int*>(context);
}

// Stops raised at random moments (while the schema compiles, while Xerces
// builds the reader, between reads, while errors are listed) and budgets
// that run out at random moments: each call ends with its status, and the
// file it read is closed.
TEST(LibraryStops, StopsAndBudgetsAtRandomMomentsEndEveryCallWithItsStatus) {
    const fs::path folder = fs::temp_directory_path() / "zv-dll-random-stops";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string order = WriteOrder(folder, 5000);
    const std::string explosive = kData + "explosive-maxoccurs-group.xsd";
    const std::size_t descriptorsBefore = zv::test::OpenFiles();

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto started = Clock::now();
    int rounds = 0;
    for (; rounds < 40 && Clock::now() - started < std::chrono::seconds(30); ++rounds) {
        SCOPED_TRACE("round " + std::to_string(rounds));
        const int scenario = static_cast<int>(random() % 4);
        volatile int32_t cancel = 0;
        int errors = 0;
        TValidationControl control{};
        control.Size = sizeof control;
        control.Cancel = &cancel;
        control.Context = &errors;
        const TValidationLimits generous{3'600'000, 4ull << 30, 0};
        Verdict v;
        if (scenario == 3) {
            // The compile's own clock runs out, anywhere from its first steps on.
            const TValidationLimits tight{1 + static_cast<uint32_t>(random() % 150), 0, 0};
            v = Validate(kData + "explosive.xml", explosive, &tight, &control);
            EXPECT_EQ(v.status, MWXV_SCHEMA_TOO_LARGE) << v.message;
            continue;
        }
        const auto delay = std::chrono::microseconds(random() % (scenario == 0 ? 300'000 : 40'000));
        std::thread stopper([&cancel, delay] {
            std::this_thread::sleep_for(delay);
            Raise(cancel);
        });
        if (scenario == 0) {
            v = Validate(kData + "explosive.xml", explosive, &generous, &control);
            EXPECT_EQ(v.status, MWXV_CANCELLED) << v.message;
        } else {
            if (scenario == 2) control.Error = &CountError;  // goes on after the first error
            const std::string& xml = scenario == 1 ? order : kData + "errors-everywhere.xml";
            v = Validate(xml, kData + "order.xsd", nullptr, &control);
            const int32_t finished = scenario == 1 ? MWXV_VALID : MWXV_INVALID;
            EXPECT_TRUE(v.status == MWXV_CANCELLED || v.status == finished) << v.status << " " << v.message;
        }
        stopper.join();
    }
    EXPECT_GE(rounds, 10);
    EXPECT_EQ(zv::test::OpenFiles(), descriptorsBefore);
    fs::remove_all(folder);
}

struct Nested {
    volatile int32_t cancel = 0;
    int32_t status = 12345;
    std::string message;
    int calls = 0;
};

// A callback that asks the library again on its own thread: refused at once
// with its own status and a message saying why; the outer check goes on.
void CallAgain(void* context, uint64_t, uint64_t) {
    auto* nested = static_cast<Nested*>(context);
    if (nested->calls++ > 0) return;
    const std::u16string xml = zv::autostring::ToUtf16(kData + "valid.xml");
    const std::u16string schema = zv::autostring::ToUtf16(kData + "order.xsd");
    TValidationResult result{};
    nested->status = ValidateFilePath(xml.c_str(), schema.c_str(), &result);
    nested->message = zv::autostring::ToUtf8(result.ErrorMessage);
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);
}

TEST(LibraryStops, ACallFromItsOwnCallbackIsRefusedNotAwaited) {
    Nested nested;
    TValidationControl control{};
    control.Size = sizeof control;
    control.Context = &nested;
    control.Progress = &CallAgain;
    const Verdict outer = Validate(kData + "valid.xml", kData + "order.xsd", nullptr, &control);
    EXPECT_EQ(outer.status, MWXV_VALID) << outer.message;
    EXPECT_EQ(nested.status, MWXV_REENTERED);
    EXPECT_NE(nested.message.find("nie może się zagnieżdżać"), std::string::npos) << nested.message;
    // The thread is free again once the outer call is over.
    EXPECT_EQ(Validate(kData + "valid.xml", kData + "order.xsd", nullptr, nullptr).status, MWXV_VALID);
}

void Started(void* context, const char*, const char*) {
    static_cast<std::atomic<bool>*>(context)->store(true);
}

// Calls of several threads take turns; one waiting for its turn still ends
// when its own stop flag is raised, while the other goes on.
TEST(LibraryStops, ACallWaitingForAnotherThreadsCallAnswersItsOwnStop) {
    std::atomic<bool> firstStarted{false};
    volatile int32_t firstCancel = 0;
    TValidationControl first{};
    first.Size = sizeof first;
    first.Cancel = &firstCancel;
    first.Context = &firstStarted;
    first.SchemaRead = &Started;
    const TValidationLimits generous{3'600'000, 4ull << 30, 0};
    std::atomic<int32_t> firstStatus{12345};
    std::thread running([&] {
        firstStatus = Validate(kData + "explosive.xml", kData + "explosive-maxoccurs-group.xsd", &generous, &first).status;
    });
    while (!firstStarted) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    volatile int32_t secondCancel = 0;
    TValidationControl second{};
    second.Size = sizeof second;
    second.Cancel = &secondCancel;
    std::thread stopper([&secondCancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Raise(secondCancel);
    });
    const Verdict waited = Validate(kData + "valid.xml", kData + "order.xsd", nullptr, &second);
    stopper.join();
    EXPECT_EQ(waited.status, MWXV_CANCELLED) << waited.message;
    EXPECT_EQ(firstStatus.load(), 12345) << "the first call is still running";

    Raise(firstCancel);
    running.join();
    EXPECT_EQ(firstStatus.load(), MWXV_CANCELLED);
}

}  // namespace
