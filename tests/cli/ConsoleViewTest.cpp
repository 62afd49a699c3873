/*
 * Pins the exact text ConsoleView writes for one FoundError in its two modes, chosen by the
 * constructor's bool: true gives a JSON object, false a line for people. Each check compares the
 * whole stream, so a changed space or field order fails it.
 */
#include "ConsoleView.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

zv::FoundError Found() {
    zv::FoundError error;
    error.line = 1;
    error.column = 183220411;
    error.offset = 183220448;
    error.path = "/tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19";
    // The reason repeats the path and holds quotes and a CR LF: JSON has to escape them, while the
    // plain line shows the path once and turns the CR LF into one space.
    error.reason = "/tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19: wartość '12,50' \"x\"\r\nnie pasuje";
    return error;
}

TEST(ConsoleView, FoundErrorIsOneJsonLineWithEveryCharacterKept) {
    std::ostringstream out;
    zv::cli::ConsoleView(out, true).ShowFoundError(Found());
    EXPECT_EQ(out.str(),
              "{\"error\":{\"line\":1,\"column\":183220411,\"offset\":183220448,"
              "\"path\":\"/tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19\","
              "\"reason\":\"/tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19: wartość '12,50' \\\"x\\\"\\r\\nnie pasuje\"}}\n");
}

TEST(ConsoleView, FoundErrorIsOneReadableLine) {
    std::ostringstream out;
    zv::cli::ConsoleView(out, false).ShowFoundError(Found());
    EXPECT_EQ(out.str(),
              "[error] line 1, column 183220411, offset 183220448: /tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19: wartość '12,50' "
              "\"x\" nie pasuje\n");

    zv::FoundError withoutPathInReason = Found();
    withoutPathInReason.reason = "brak";
    std::ostringstream plain;
    zv::cli::ConsoleView(plain, false).ShowFoundError(withoutPathInReason);
    EXPECT_EQ(plain.str(), "[error] line 1, column 183220411, offset 183220448: /tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19: brak\n");
}

}  // namespace
