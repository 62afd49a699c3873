/*
 * Holds, for each known JPK namespace, the recipe of its control elements: which row element to
 * count, or which of the row's children to add and subtract. Nothing is computed here; the tables
 * are constant data that a caller applies to the rows it reads. Both public functions go through
 * Find, so a namespace counts as JPK exactly when it has an entry in kStructures, and that entry
 * also picks its totals.
 */
#include "JpkControlTotals.h"

#include <utility>

namespace zv::rules {

namespace {

// Builds the signed terms of a sum, added ones first: Plus({"K_16"}, {"K_38"}) gives K_16 with +1
// and K_38 with -1. Only the pointers are stored, so the names must outlive the tables, as string
// literals do.
std::vector<ControlTerm> Plus(std::initializer_list<const char*> added, std::initializer_list<const char*> subtracted = {}) {
    std::vector<ControlTerm> terms;
    for (const char* element : added) terms.push_back({element, +1});
    for (const char* element : subtracted) terms.push_back({element, -1});
    return terms;
}

// Terms stay empty because a count looks at the rows alone.
ControlTotal Count(const char* element, const char* row) { return ControlTotal{element, row, true, {}, false, 0}; }
// With the defaults every row takes part. A nonzero onlySign needs exactly one term, since it
// selects rows by that term's sign: amounts of -50 and 120 give 50 under -1 and 120 under +1.
ControlTotal Sum(const char* element, const char* row, std::vector<ControlTerm> terms, bool withoutFP = false,
                 int onlySign = 0) {
    return ControlTotal{element, row, false, std::move(terms), withoutFP, onlySign};
}

// JPK_VAT (1): the documentation names no rule for the tax totals.
const std::vector<ControlTotal> kJpkVat1 = {
    Count("LiczbaWierszySprzedazy", "SprzedazWiersz"),
    Count("LiczbaWierszyZakupow", "ZakupWiersz"),
};

// JPK_VAT (2) and (3).
const std::vector<ControlTotal> kJpkVat23 = {
    Count("LiczbaWierszySprzedazy", "SprzedazWiersz"),
    Sum("PodatekNalezny", "SprzedazWiersz",
        Plus({"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_33", "K_35", "K_36", "K_37"}, {"K_38", "K_39"})),
    Count("LiczbaWierszyZakupow", "ZakupWiersz"),
    Sum("PodatekNaliczony", "ZakupWiersz", Plus({"K_44", "K_46", "K_47", "K_48", "K_49", "K_50"})),
};

// JPK_V7M and JPK_V7K (2).
const std::vector<ControlTotal> kJpkV72 = {
    Count("LiczbaWierszySprzedazy", "SprzedazWiersz"),
    Sum("PodatekNalezny", "SprzedazWiersz",
        Plus({"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_32", "K_33", "K_34"}, {"K_35", "K_36"}), true),
    Count("LiczbaWierszyZakupow", "ZakupWiersz"),
    Sum("PodatekNaliczony", "ZakupWiersz", Plus({"K_41", "K_43", "K_44", "K_45", "K_46", "K_47"})),
};

// JPK_V7M and JPK_V7K (3): K_360 is subtracted too.
const std::vector<ControlTotal> kJpkV73 = {
    Count("LiczbaWierszySprzedazy", "SprzedazWiersz"),
    Sum("PodatekNalezny", "SprzedazWiersz",
        Plus({"K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_32", "K_33", "K_34"}, {"K_35", "K_36", "K_360"}),
        true),
    Count("LiczbaWierszyZakupow", "ZakupWiersz"),
    Sum("PodatekNaliczony", "ZakupWiersz", Plus({"K_41", "K_43", "K_44", "K_45", "K_46", "K_47"})),
};

// JPK_FA (1): invoices' gross amounts (P_15) and their rows' net values (P_11).
const std::vector<ControlTotal> kJpkFa1 = {
    Count("LiczbaFaktur", "Faktura"),
    Sum("WartoscFaktur", "Faktura", Plus({"P_15"})),
    Count("LiczbaWierszyFaktur", "FakturaWiersz"),
    Sum("WartoscWierszyFaktur", "FakturaWiersz", Plus({"P_11"})),
};

// JPK_KR (1).
const std::vector<ControlTotal> kJpkKr1 = {
    Count("LiczbaWierszyDziennika", "Dziennik"),
    Sum("SumaKwotOperacji", "Dziennik", Plus({"DziennikKwotaOperacji"})),
    Count("LiczbaWierszyKontoZapisj", "KontoZapis"),
    Sum("SumaWinien", "KontoZapis", Plus({"KwotaWinien"})),
    Sum("SumaMa", "KontoZapis", Plus({"KwotaMa"})),
};

// JPK_WB (1): debits are the negative operation amounts, credits the
// positive ones.
const std::vector<ControlTotal> kJpkWb1 = {
    Count("LiczbaWierszy", "WyciagWiersz"),
    Sum("SumaObciazen", "WyciagWiersz", Plus({"KwotaOperacji"}), false, -1),
    Sum("SumaUznan", "WyciagWiersz", Plus({"KwotaOperacji"}), false, +1),
};

// JPK_MAG (1): the number and value of each kind of document.
const std::vector<ControlTotal> kJpkMag1 = {
    Count("LiczbaPZ", "PZWartosc"), Sum("SumaPZ", "PZWartosc", Plus({"WartoscPZ"})),
    Count("LiczbaWZ", "WZWartosc"), Sum("SumaWZ", "WZWartosc", Plus({"WartoscWZ"})),
    Count("LiczbaRW", "RWWartosc"), Sum("SumaRW", "RWWartosc", Plus({"WartoscRW"})),
    Count("LiczbaMM", "MMWartosc"), Sum("SumaMM", "MMWartosc", Plus({"WartoscMM"})),
};

// Lives as long as the program, so ControlTotalsFor can return a reference even when nothing
// matches.
const std::vector<ControlTotal> kNone;

// Points to a table instead of holding one, so versions with the same rules share it.
struct Structure {
    const char* rootNamespace;
    const std::vector<ControlTotal>* totals;
};

// A new structure needs a row here to be recognised at all, even if an existing table fits it, as
// kJpkVat23 fits two namespaces. The order has no effect while the namespaces differ.
const Structure kStructures[] = {
    {"http://jpk.mf.gov.pl/wzor/2016/03/09/03094/", &kJpkVat1},
    {"http://jpk.mf.gov.pl/wzor/2016/10/26/10261/", &kJpkVat23},
    {"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/", &kJpkVat23},
    {"http://jpk.mf.gov.pl/wzor/2016/03/09/03095/", &kJpkFa1},
    {"http://jpk.mf.gov.pl/wzor/2016/03/09/03091/", &kJpkKr1},
    {"http://jpk.mf.gov.pl/wzor/2016/03/09/03092/", &kJpkWb1},
    {"http://jpk.mf.gov.pl/wzor/2016/03/09/03093/", &kJpkMag1},
    {"http://crd.gov.pl/wzor/2021/07/08/07081/", &kJpkV72},
    {"http://crd.gov.pl/wzor/2021/07/08/07082/", &kJpkV72},
    {"http://crd.gov.pl/wzor/2025/12/19/14090/", &kJpkV73},
    {"http://crd.gov.pl/wzor/2025/06/18/06181/", &kJpkV73},
    {"http://crd.gov.pl/wzor/2025/12/19/14089/", &kJpkV73},
};

// The whole string must match, including case and the final slash; a namespace without that slash
// finds nothing and yields null. A linear scan is enough for so short a list.
const Structure* Find(std::string_view rootNamespace) {
    for (const Structure& structure : kStructures)
        if (rootNamespace == structure.rootNamespace) return &structure;
    return nullptr;
}

}  // namespace

// The reference is to a static table, so the caller may keep a pointer to it. The tables are built
// during static initialisation, so another file's static initialiser must not rely on their
// contents.
const std::vector<ControlTotal>& ControlTotalsFor(std::string_view rootNamespace) {
    const Structure* structure = Find(rootNamespace);
    return structure != nullptr ? *structure->totals : kNone;
}

// Asks for an entry, not for totals, so a structure listed with an empty table would still count
// as JPK.
bool IsJpkNamespace(std::string_view rootNamespace) { return Find(rootNamespace) != nullptr; }

}  // namespace zv::rules
