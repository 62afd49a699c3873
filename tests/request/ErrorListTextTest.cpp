/*
 * Compares the text made from an ErrorList with what a user should read: a sentence with the
 * total, a numbered line for each kept error, and a last line for those beyond the limit.
 */
#include "ErrorListText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

zv::FoundError Found(std::int64_t line, std::int64_t column, std::string path, std::string reason) {
    zv::FoundError error;
    error.line = line;
    error.column = column;
    error.path = std::move(path);
    error.reason = std::move(reason);
    return error;
}

TEST(ErrorListText, NoErrorsGiveNoDetails) { EXPECT_EQ(zv::ErrorListText(zv::ErrorList()), ""); }

// The first reason already begins with its path, which is not printed twice. The second gets its
// path in front, and its line break becomes one blank so that the error stays on one line. The
// third has no path and no prefix.
TEST(ErrorListText, OneReadableLinePerError) {
    zv::ErrorList errors;
    errors.Add(Found(4, 20, "/tns:JPK/tns:KodKraju", "/tns:JPK/tns:KodKraju: wartość 'pl' jest niedozwolona"));
    errors.Add(Found(1, 183220411, "/tns:JPK/tns:Wiersz[12345]/tns:K_19", "wartość '12,50'\r\nnie pasuje"));
    errors.Add(Found(7, 1, "", "Znak & musi być zapisany jako &amp;"));
    EXPECT_EQ(zv::ErrorListText(errors),
              "Znaleziono 3 błędy.\n"
              "1. linia 4, kolumna 20: /tns:JPK/tns:KodKraju: wartość 'pl' jest niedozwolona\n"
              "2. linia 1, kolumna 183220411: /tns:JPK/tns:Wiersz[12345]/tns:K_19: wartość '12,50' nie pasuje\n"
              "3. linia 7, kolumna 1: Znak & musi być zapisany jako &amp;\n");
}

// With 1000 errors kept, 1022 are added: the total counts them all, though number 1001 is not
// listed. The noun follows the number, "1 błąd" but "22 błędy".
TEST(ErrorListText, ListsTheKeptErrorsThenHowManyMore) {
    zv::ErrorList errors;
    const std::size_t total = zv::ErrorList::kKept + 22;
    for (std::size_t i = 0; i < total; ++i) errors.Add(Found(static_cast<std::int64_t>(i + 1), 1, "", "błąd"));
    const std::string text = zv::ErrorListText(errors);
    EXPECT_EQ(text.rfind("Znaleziono 1022 błędy.\n1. linia 1, kolumna 1: błąd\n", 0), 0u);
    EXPECT_NE(text.find("\n1000. linia 1000, kolumna 1: błąd\n... i jeszcze 22 błędy (pokazano pierwsze 1000).\n"), std::string::npos);
    EXPECT_EQ(text.find("1001."), std::string::npos);

    zv::ErrorList one;
    one.Add(Found(1, 1, "", "x"));
    EXPECT_EQ(zv::ErrorListText(one).rfind("Znaleziono 1 błąd.\n", 0), 0u);
}

}  // namespace
