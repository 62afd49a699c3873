/*
 * Checks how a tax document's form is recognised, first from bare strings and then from files. The
 * table gives Identify a namespace and two header attributes and compares the name, the
 * resemblance and the note it returns; two smaller tests cover the joined text and the list of
 * known forms. The DocumentHead tests start one step earlier: ReadDocumentHead takes those same
 * three strings out of a file, or returns an empty optional, and IdentifyDocument goes from a path
 * straight to the named form. Most read fixtures under ZV_TEST_DATA, while the attribute limit
 * test writes its own documents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AttributeLimitCases.h"

#include "forms/DocumentHead.h"
#include "forms/FormIdentification.h"
#include "forms/KnownForms.h"

namespace zv::forms {
namespace {

// The first three fields go into Identify, the rest are what must come back. The display name and
// the resemblance are compared whole, the note only by a fragment, so its wording may change
// around that fragment.
struct Case {
    const char* namespaceUri;
    const char* kodSystemowy;
    const char* wersjaSchemy;
    bool known;
    const char* display;
    const char* resembles;
    const char* noteContains;  // "" : no note
};

class IdentifyTable : public ::testing::TestWithParam<Case> {};

TEST_P(IdentifyTable, NamesTheFormOrWhatItResembles) {
    const Case& c = GetParam();
    const Identification form = Identify(c.namespaceUri, c.kodSystemowy, c.wersjaSchemy);
    EXPECT_EQ(form.known, c.known);
    EXPECT_EQ(form.display, c.display);
    EXPECT_EQ(form.resembles, c.resembles);
    // An empty string is found in any text at position 0, so the search below would pass whatever
    // the note said. "No note" therefore needs an exact comparison.
    if (*c.noteContains == '\0')
        EXPECT_EQ(form.note, "");
    else
        EXPECT_NE(form.note.find(c.noteContains), std::string::npos) << form.note;
}

// The namespace alone decides whether a form is known: the address of FA (3) with "FA (2)" in the
// header stays FA (3), and the disagreement goes into the note. For an unknown namespace the
// header's code is quoted in the display name when there is one, and helps to choose the
// resembling form.
INSTANTIATE_TEST_SUITE_P(
    Forms, IdentifyTable,
    ::testing::Values(
        // Known forms, each family's wording.
        Case{"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/", "JPK_VAT (3)", "1-1", true, "JPK_VAT (3), wzór z 2017-11-13", "", ""},
        Case{"http://crd.gov.pl/wzor/2025/06/25/13775/", "FA (3)", "1-0E", true, "e-Faktura FA (3)", "", ""},
        Case{"http://crd.gov.pl/wzor/2023/12/13/13064/", "PCC-3 (6)", "1-0E", true, "PCC-3 (6)", "", ""},
        Case{"http://crd.gov.pl/wzor/2026/03/06/14189/", "", "", true, "e-Faktura FA_RR (1)", "", ""},
        // Two publications of one form are told apart by their dates.
        Case{"http://crd.gov.pl/wzor/2025/06/18/06181/", "", "", true, "JPK_V7M (3), wzór z 2025-06-18", "", ""},
        Case{"http://crd.gov.pl/wzor/2025/12/19/14090/", "", "", true, "JPK_V7M (3), wzór z 2025-12-19", "", ""},
        // A known namespace whose header names another form or version.
        Case{"http://crd.gov.pl/wzor/2025/06/25/13775/", "FA (2)", "1-0E", true, "e-Faktura FA (3)", "",
             "kodSystemowy „FA (2)”"},
        Case{"http://jpk.mf.gov.pl/wzor/2016/10/26/10261/", "JPK_VAT (3)", "1-1", true, "JPK_VAT (2), wzór z 2016-10-26",
             "", "wersjaSchemy „1-1”"},
        // Near misses: slips in the address.
        Case{"http://jpk.mf.gov.pl/wzor/2016/03/09/03092//", "JPK_WB (1)", "1-0", false, "nieznany wzór „JPK_WB (1)”",
             "JPK_WB (1), wzór z 2016-03-09", "podwójny ukośnik"},
        Case{"https://crd.gov.pl/wzor/2025/06/25/13775", "", "", false, "nieznany wzór", "e-Faktura FA (3)",
             "brak ukośnika na końcu"},
        Case{" http://JPK.mf.gov.pl/wzor/2017/11/13/1113/", "", "", false, "nieznany wzór",
             "JPK_VAT (3), wzór z 2017-11-13", "odstęp"},
        // Another publication's date: by the name in the header, else by
        // the nearest address.
        Case{"http://crd.gov.pl/wzor/2024/02/01/99999/", "FA (2)", "1-0E", false, "nieznany wzór „FA (2)”",
             "e-Faktura FA (2)", "innej publikacji"},
        Case{"http://crd.gov.pl/wzor/2025/06/25/13776/", "", "", false, "nieznany wzór", "e-Faktura FA (3)",
             "inna data lub numer"},
        // The document element bound to a type library's namespace.
        Case{"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/", "JPK_WB (1)", "1-0", false,
             "nieznany wzór „JPK_WB (1)”", "JPK_WB (1), wzór z 2016-03-09", "biblioteki typów"},
        // Nothing like a known form.
        Case{"http://example.com/faktury/", "", "", false, "nieznany wzór", "", ""},
        Case{"", "", "", false, "nieznany wzór", "", ""}));

// The parts are joined as display name, "; przypomina " with the resembling form, then the note in
// brackets. With neither resemblance nor note, as for PCC-3 (6), the display name stands alone.
TEST(Identify, TextJoinsWhatItResemblesAndTheNote) {
    const Identification form = Identify("http://jpk.mf.gov.pl/wzor/2016/03/09/03092//", "", "");
    EXPECT_EQ(form.Text(), "nieznany wzór; przypomina JPK_WB (1), wzór z 2016-03-09 (podwójny ukośnik w adresie)");
    EXPECT_EQ(Identify("http://crd.gov.pl/wzor/2023/12/13/13064/").Text(), "PCC-3 (6)");
}

TEST(KnownForms, EveryNamespaceIsOneFormsAndEndsWithASlash) {
    for (const KnownForm& form : KnownForms()) {
        // Addresses are compared, not contents, so the lookup must return this very entry. Two
        // entries sharing a namespace would fail here, because one lookup cannot point to both.
        EXPECT_EQ(FormOfNamespace(form.namespaceUri), &form) << form.namespaceUri;
        EXPECT_EQ(form.namespaceUri.back(), '/') << form.namespaceUri;
    }
}

// JPK_V7M (3) has two publications with the same code, so the date 2025-12-19 in the text shows
// that the namespace was read from the file and not just the code.
TEST(DocumentHead, ReadsTheNamespaceAndTheFormCodeOfAHeader) {
    const auto form = IdentifyDocument(ZV_TEST_DATA "/forms/jpk_v7m3_head.xml");
    ASSERT_TRUE(form.has_value());
    EXPECT_TRUE(form->known);
    EXPECT_EQ(form->Text(), "JPK_V7M (3), wzór z 2025-12-19");

    // The declaration part's own KodFormularzaDekl is not the form's code.
    const auto head = ReadDocumentHead(ZV_TEST_DATA "/forms/jpk_v7m3_head.xml");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->kodSystemowy, "JPK_V7M (3)");
    EXPECT_EQ(head->wersjaSchemy, "1-0E");
}

TEST(DocumentHead, ReadsAUtf16DocumentAndAFileCutShort) {
    // The expected values are narrow strings, so the reader has to convert the UTF-16 text before
    // handing it out.
    const auto utf16 = ReadDocumentHead(ZV_TEST_DATA "/forms/fa3_utf16.xml");
    ASSERT_TRUE(utf16.has_value());
    EXPECT_EQ(utf16->namespaceUri, "http://crd.gov.pl/wzor/2025/06/25/13775/");
    EXPECT_EQ(utf16->kodSystemowy, "FA (3)");

    // Only the first bytes are read: what is broken later does not matter.
    const auto cut = ReadDocumentHead(ZV_TEST_DATA "/forms/jpk_v7m3_head.xml", 400);
    // With 400 bytes the XML stops before its elements are closed, and a head is still returned.
    // Only the namespace is checked on the shortened text.
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->namespaceUri, "http://crd.gov.pl/wzor/2025/12/19/14090/");

    // A missing file gives an empty optional, the same answer as a document without a readable
    // head.
    EXPECT_FALSE(ReadDocumentHead(ZV_TEST_DATA "/forms/no-such-file.xml").has_value());
}

// The head is read with the same limit on a start tag's attributes as the
// document: one past it names no document element, whatever follows.
TEST(DocumentHead, AStartTagPastTheAttributeLimitEndsTheReading) {
    // Taken from the program's own constant, so both cases move along when the limit changes.
    constexpr std::size_t kLimit = messages::kMaxAttributes;
    const std::string kod = "<KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>";
    // Both documents are well formed and differ by a single attribute, so a refusal can come only
    // from the count. The xmlns declaration stands beside the numbered attributes and does not use
    // up the limit.
    const struct {
        const char* name;
        std::string xml;
        bool read;
    } cases[] = {
        {"a document element at the limit", "<JPK xmlns=\"urn:j\"" + test::NumberedAttributes(kLimit) + ">" + kod + "</JPK>", true},
        {"a document element past it", "<JPK xmlns=\"urn:j\"" + test::NumberedAttributes(kLimit + 1) + ">" + kod + "</JPK>", false},
    };
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "zv-head-attributes.xml").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back. Each case overwrites the one before.
        std::ofstream(path, std::ios::binary) << c.xml;
        const auto head = ReadDocumentHead(path);
        // The assertion makes c.read and head.has_value() agree, so the check of c.read below is
        // enough to guard the dereferences after it.
        ASSERT_EQ(head.has_value(), c.read);
        if (!c.read) continue;
        EXPECT_EQ(head->namespaceUri, "urn:j");
        EXPECT_EQ(head->kodSystemowy, "JPK_VAT (3)");
        EXPECT_EQ(head->wersjaSchemy, "1-1");
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace zv::forms
