// The piecewise check of a base64Binary value against Xerces-C's own
// decoder, on every value up to a few characters over letters that reach
// each of its rules (digits, padding, spaces, a character that is none, and
// characters whose low byte Xerces decodes: U+0141 as 'A', U+0120 as a
// space, U+0100 as the end of the value), each split at every place.
#include <gtest/gtest.h>

#include <xercesc/util/Base64.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <string>
#include <vector>

#include "mwxmlvalidator/StreamedBase64.h"

namespace {

struct Xerces {
    Xerces() { xercesc::XMLPlatformUtils::Initialize(); }
    ~Xerces() { xercesc::XMLPlatformUtils::Terminate(); }
};

bool XercesAccepts(const std::u16string& value) {
    return xercesc::Base64::getDataLength(value.c_str(), nullptr, xercesc::Base64::Conf_Schema) >= 0;
}

// Every value of 1 to `longest` characters over `letters`, to `check`.
template <typename Check>
void EveryValue(const std::u16string& letters, std::size_t longest, Check check) {
    std::vector<std::size_t> at;
    while (at.size() <= longest) {
        std::u16string value;
        for (std::size_t i : at) value += letters[i];
        if (!value.empty()) check(value);
        // The next combination, shortest first.
        std::size_t k = 0;
        while (k < at.size() && ++at[k] == letters.size()) at[k++] = 0;
        if (k == at.size()) at.push_back(0);
    }
}

TEST(StreamedBase64, JudgesEveryValueAsXercesDoesWhereverItIsSplit) {
    const Xerces xerces;
    struct {
        const char* name;
        std::u16string letters;
        std::size_t longest;
    } const alphabets[] = {
        {"digits, padding and spaces", u"AQw= ", 9},
        {"characters Xerces reads by their low byte", u"AQ= !\u0100\u0120\u0141", 6},
    };
    for (const auto& alphabet : alphabets) {
        SCOPED_TRACE(alphabet.name);
        int mismatches = 0;
        EveryValue(alphabet.letters, alphabet.longest, [&](const std::u16string& value) {
            const bool expected = XercesAccepts(value);
            for (std::size_t split = 0; split <= value.size() && mismatches < 10; ++split) {
                mwxv::StreamedBase64 check;
                check.Add(value.data(), split);
                check.Add(value.data() + split, value.size() - split);
                if (check.Valid() != expected) {
                    ++mismatches;
                    ADD_FAILURE() << "value of " << value.size() << " characters split at " << split << ": "
                                  << std::string(value.begin(), value.end()) << (expected ? " is valid" : " is not");
                }
            }
        });
    }
}

}  // namespace
