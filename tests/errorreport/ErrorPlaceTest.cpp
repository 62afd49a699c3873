#include <gtest/gtest.h>

#include "ErrorPlace.h"

namespace zv::errorreport {
namespace {

struct PlaceCase {
    std::string path;
    std::string reason;
    std::string ledgerRow, element, value, bareReason;
};

TEST(ErrorPlace, RowElementValueAndReasonComeFromThePathAndTheReason) {
    const PlaceCase cases[] = {
        {"/tns:JPK/tns:SprzedazWiersz[823]/tns:K_19",
         "/tns:JPK/tns:SprzedazWiersz[823]/tns:K_19: wartość '12,50' nie pasuje do typu TKwotowy", "SprzedazWiersz 823",
         "K_19", "12,50", "wartość '12,50' nie pasuje do typu TKwotowy"},
        // The first row carries no position in the path.
        {"/tns:JPK/tns:ZakupWiersz/tns:K_43", "wartość 'x' nie pasuje", "ZakupWiersz 1", "K_43", "x", "wartość 'x' nie pasuje"},
        // The nearest row: an invoice line inside an invoice.
        {"/JPK/Faktura[3]/FakturaWiersz[7]/P_11", "r", "FakturaWiersz 7", "P_11", "", "r"},
        {"/JPK/Faktura[3]/P_1", "r", "Faktura 3", "P_1", "", "r"},
        // The row element itself (a missing child reported at its end tag).
        {"/tns:JPK/tns:SprzedazWiersz[5]", "brakuje elementu", "SprzedazWiersz 5", "SprzedazWiersz", "", "brakuje elementu"},
        // Outside any row; the document element is never a row, even one named like a record.
        {"/tns:JPK/tns:Naglowek/tns:DataOd", "r", "", "DataOd", "", "r"},
        {"/Faktura/Fa/P_1", "r", "", "P_1", "", "r"},
        {"", "dokument nie jest poprawny", "", "", "", "dokument nie jest poprawny"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.path);
        const ErrorPlace place = PlaceOf(FoundError{1, 1, 0, c.path, c.reason});
        EXPECT_EQ(place.ledgerRow, c.ledgerRow);
        EXPECT_EQ(place.element, c.element);
        EXPECT_EQ(place.value, c.value);
        EXPECT_EQ(place.reason, c.bareReason);
    }
}

}  // namespace
}  // namespace zv::errorreport
