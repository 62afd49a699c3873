// A document over 2 GiB with its error near the end: the result record
// saturates at the 32-bit maximum instead of wrapping, while the error
// callback gets the exact 64-bit place. Slow (it writes and reads 2.2 GB in
// the temporary folder, removed afterwards): label "large".
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace {

namespace fs = std::filesystem;

struct Place {
    int64_t line = 0;
    int64_t column = 0;
    int64_t offset = 0;
    int count = 0;
};

void OnError(void* context, int64_t line, int64_t column, int64_t offset, const char*, const char*) {
    auto* place = static_cast<Place*>(context);
    if (place->count++ == 0) *place = Place{line, column, offset, 1};
}

// Removes the folder however the test ends.
struct TemporaryFolder {
    fs::path path = fs::temp_directory_path() / ("zv-dll-large-" + std::to_string(getpid()));
    TemporaryFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TemporaryFolder() { fs::remove_all(path); }
};

TEST(LargeFile, PlacesPast2GiBSaturateInTheRecordAndStayExactInTheCallback) {
    TemporaryFolder folder;
    const std::string xml = (folder.path / "spis.xml").string();
    const std::string head = "<?xml version=\"1.0\"?>\n<Spis>";
    const std::string tail = "<Pozycja>1,5</Pozycja></Spis>\n";
    const uint64_t newlines = (uint64_t{1} << 31) + (uint64_t{64} << 20);
    {
        std::ofstream out(xml, std::ios::binary);
        out << head;
        const std::vector<char> chunk(std::size_t{16} << 20, '\n');
        for (uint64_t left = newlines; left > 0;) {
            const uint64_t n = left < chunk.size() ? left : chunk.size();
            out.write(chunk.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        out << tail;
        ASSERT_TRUE(out.good()) << "not enough room in " << folder.path;
    }

    const std::u16string xml16 = zv::autostring::ToUtf16(xml);
    const std::u16string schema16 = zv::autostring::ToUtf16(std::string(ZV_TEST_DATA) + "/mwxmlvalidator/no-namespace.xsd");
    Place place;
    TValidationControl control{};
    control.Size = sizeof control;
    control.Context = &place;
    control.Error = &OnError;
    TValidationResult result{};
    EXPECT_EQ(ValidateFilePathControlled(xml16.c_str(), schema16.c_str(), &result, nullptr, &control), MWXV_INVALID);

    EXPECT_EQ(result.LineNumer, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(result.LinePosition, 23);
    EXPECT_EQ(place.count, 1);
    EXPECT_EQ(place.line, static_cast<int64_t>(newlines) + 2);
    EXPECT_EQ(place.column, 23);
    // Just past "</Pozycja>", where Xerces reports the value's fault.
    EXPECT_EQ(place.offset, static_cast<int64_t>(head.size() + newlines + 22));
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);
}

}  // namespace
