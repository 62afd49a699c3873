/*
 * Checks a tax document while a streaming XML parser reads it and collects findings, worded in
 * Polish, about what KSeF or the JPK gateway may refuse. Begin looks at the first bytes; the first
 * StartElement picks the form from the root's namespace and gives element names their roles. After
 * that StartElement, Text and EndElement keep a stack of open elements and gather the text of
 * those whose value matters, which ValueEnded checks. Rows feed running totals that Finish
 * compares with the declared ones. Begin has to come before the first element and Finish after the
 * last.
 */
#include "DocumentRules.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "CheckDigits.h"
#include "JpkControlTotals.h"
#include "TokenTypeTable.h"

namespace zv::rules {

namespace {

// OnRoot compares the root's namespace with these as whole strings, so even a missing final slash
// makes the document something other than a KSeF invoice.
constexpr const char* kKsefNamespaces[] = {
    "http://crd.gov.pl/wzor/2023/06/29/12648/",  // FA (2)
    "http://crd.gov.pl/wzor/2025/06/25/13775/",  // FA (3)
    "http://crd.gov.pl/wzor/2026/03/06/14189/",  // FA_RR (1)
};

// Both limits are in bytes of the whole file. Finish reports only sizes above them, so a file of
// exactly 1000000 bytes passes.
constexpr std::uint64_t kKsefLimit = 1000000;
constexpr std::uint64_t kKsefLimitWithAttachments = 3000000;

// Today in local time as YYYY-MM-DD. The zero padding matters: ValueEnded compares dates as plain
// text, which follows the calendar only when each part has a fixed width.
std::string LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes its two arguments in the opposite order to the POSIX one below.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a view into the same characters, so the result lasts only as long as the text it was cut
// from.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

// Folds only A to Z and ignores the locale, which is enough for encoding names: "utf-8" equals
// "UTF-8".
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// At least four hex digits, more when needed: 0x80 becomes U+0080 and 0x1FFFE stays U+1FFFE.
std::string CodePointText(unsigned long codePoint) {
    char text[32];
    std::snprintf(text, sizeof text, "U+%04lX", codePoint);
    return text;
}

// Characters KSeF refuses though XML allows them.
bool RefusedByKsef(unsigned long c) {
    // The control characters from 0x7F to 0x9F are refused except 0x85, the next-line character.
    if (c >= 0x7F && c <= 0x9F) return c != 0x85;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    // The last two code points of each plane above the first: masking 0x1FFFE or 0x1FFFF with
    // 0xFFFE leaves 0xFFFE. In the first plane XML itself forbids FFFE and FFFF, so they need no
    // test here.
    return c >= 0x10000 && (c & 0xFFFE) == 0xFFFE;
}

std::string GroupedThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever a multiple of three digits is left: 3000000 has 6 left at i = 1
        // and 3 left at i = 4, giving "3 000 000".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}

// "(K_16 + K_18 + ... - K_36)": the first two terms and the last one.
std::string FormulaText(const ControlTotal& total) {
    std::string text;
    auto term = [&](std::size_t i) {
        const ControlTerm& t = total.terms[i];
        // The first term shows a sign only when it is subtracted; later terms carry " + " or " - "
        // in front.
        if (i > 0 || t.sign < 0) text += t.sign < 0 ? (i > 0 ? " - " : "-") : " + ";
        text += t.element;
    };
    const std::size_t n = total.terms.size();
    if (n <= 3) {
        for (std::size_t i = 0; i < n; ++i) term(i);
    } else {
        // Five terms A, B, C, D and -E read "A + B + ... - E". The sign before the dots is fixed
        // and says nothing about the terms left out.
        term(0);
        term(1);
        text += " + ...";
        term(n - 1);
    }
    // Totals that take in rows of one sign only say so: the bars and "< 0" mean that absolute
    // values of negative rows are added, as RowEnded does.
    if (total.onlySign < 0) text = "|" + text + "| < 0";
    if (total.onlySign > 0) text += " > 0";
    return text;
}

}  // namespace

// What a name means to the rules of the detected form.
struct DocumentRules::Role {
    // Flags and not a single kind, because one name can have several roles: Podmiot3 is both
    // Subject and ThirdSubject.
    enum : std::uint32_t {
        Row = 1u << 0,
        Term = 1u << 1,
        Control = 1u << 2,
        RowNumber = 1u << 3,
        DocumentType = 1u << 4,
        NipType = 1u << 5,        // JPK: an element of a NIP type
        Counterparty = 1u << 6,   // JPK: a tax number, Polish when no other country is given
        Country = 1u << 7,        // JPK: the counterparty's country
        Pesel = 1u << 8,
        Regon = 1u << 9,
        Subject = 1u << 10,       // KSeF: Podmiot1, Podmiot2, Podmiot3, PodmiotUpowazniony
        Identification = 1u << 11,
        KsefNip = 1u << 12,
        InternalId = 1u << 13,    // KSeF: Podmiot3's IDWew
        ThirdSubject = 1u << 14,
        IssueDate = 1u << 15,     // KSeF: P_1 in Fa, P_4B in FakturaRR
        InvoiceBody = 1u << 16,   // Fa, FakturaRR
        Attachment = 1u << 17,
        KsefNumber = 1u << 18,
        Token = 1u << 19,
    };
    // The roles whose element's text is kept.
    static constexpr std::uint32_t kValue = Term | Control | RowNumber | DocumentType | NipType | Counterparty | Country |
                                            Pesel | Regon | KsefNip | InternalId | IssueDate | KsefNumber | Token;
    std::uint32_t flags = 0;
    // Indexes into totals_ and the definitions, which run in parallel. One row element can serve
    // several totals, such as a count and a sum.
    std::vector<int> rowOf;                      // Row: the totals counting or summing it
    // The same element may be added in one total and subtracted in another, so the sign is kept
    // for each pair.
    std::vector<std::pair<int, int>> termOf;     // Term: (total, sign)
    int control = -1;                            // Control: the total
    long long maxLength = 0;                     // Token
};

// A caller may pass its own date, in YYYY-MM-DD, which makes the future-date check repeatable; an
// empty one means the local date at construction.
DocumentRules::DocumentRules(std::string today) : today_(today.empty() ? LocalDate() : std::move(today)) {
    // Takes index 0, so that IdOf can answer 0 for a name without a role and StartElement and
    // EndElement can skip such elements early.
    roles_.emplace_back();  // id 0: no role
    // The size must be a power of two, since IdOf uses size - 1 as a bit mask.
    cache_.resize(1024);
    // Must not be empty: StartElement grows the stack by doubling it.
    frames_.resize(16);
}

// Defined here because destroying the roles needs the full definition of Role, which is given
// above and not in the class.
DocumentRules::~DocumentRules() = default;

// Only notes what the head shows. Whether any of it is a finding depends on the form, which is
// unknown until OnRoot runs.
void DocumentRules::Begin(const unsigned char* bytes, std::size_t length, std::uint64_t fileSize) {
    fileSize_ = fileSize;
    std::string_view head(reinterpret_cast<const char*>(bytes), length);
    auto startsWith = [&](std::initializer_list<unsigned char> prefix) {
        if (length < prefix.size()) return false;
        std::size_t i = 0;
        for (unsigned char b : prefix)
            if (bytes[i++] != b) return false;
        return true;
    };
    // UTF-32 has to be tried before UTF-16, because the little-endian mark FF FE 00 00 begins with
    // the UTF-16 mark FF FE.
    if (startsWith({0x00, 0x00, 0xFE, 0xFF}) || startsWith({0xFF, 0xFE, 0x00, 0x00})) {
        byteOrderMark_ = true;
        notUtf8_ = "UTF-32";
    } else if (startsWith({0xFE, 0xFF}) || startsWith({0xFF, 0xFE})) {
        byteOrderMark_ = true;
        notUtf8_ = "UTF-16";
    } else if (startsWith({0x00, 0x3C, 0x00, 0x3F}) || startsWith({0x3C, 0x00, 0x3F, 0x00})) {
        notUtf8_ = "UTF-16";
    } else {
        if (startsWith({0xEF, 0xBB, 0xBF})) {
            byteOrderMark_ = true;
            // The mark is skipped so that the test for "<?xml" below looks at the first real
            // character.
            head.remove_prefix(3);
        }
        // The declaration's encoding, if it names one.
        if (head.substr(0, 5) == "<?xml") {
            // If "?>" lies beyond the bytes given, find returns npos and the whole head is
            // searched.
            const std::size_t end = head.find("?>");
            const std::string_view declaration = head.substr(0, end);
            const std::size_t at = declaration.find("encoding");
            if (at != std::string_view::npos) {
                // Steps over the 8 letters of "encoding", then allows blanks around the equals
                // sign and either kind of quote. If a part is missing, declaredEncoding_ stays as
                // it was and OnRoot has no declared name to object to.
                std::size_t i = at + 8;
                while (i < declaration.size() && Blank(declaration[i])) ++i;
                if (i < declaration.size() && declaration[i] == '=') {
                    ++i;
                    while (i < declaration.size() && Blank(declaration[i])) ++i;
                    if (i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')) {
                        const char quote = declaration[i];
                        const std::size_t close = declaration.find(quote, i + 1);
                        if (close != std::string_view::npos)
                            declaredEncoding_ = std::string(declaration.substr(i + 1, close - i - 1));
                    }
                }
            }
        }
    }
}

// Asking again for a known name returns its id, so roles given in separate places add up on one
// entry. Ids are indexes into roles_.
int DocumentRules::AddName(const std::string& name) {
    const auto found = ids_.find(name);
    if (found != ids_.end()) return found->second;
    const int id = static_cast<int>(roles_.size());
    roles_.emplace_back();
    ids_.emplace(name, id);
    return id;
}

// Runs once the form and root namespace are known. Flags for rows, terms and control elements are
// set only for JPK, together with definitions_, which is why code guarded by those flags may use
// definitions_ without a test.
void DocumentRules::DefineRoles() {
    // Each reference is used up before the next call, which can add an entry to roles_.
    auto role = [&](const char* name) -> Role& { return roles_[static_cast<std::size_t>(AddName(name))]; };
    // Everywhere.
    role("PESEL").flags |= Role::Pesel;
    role("REGON").flags |= Role::Regon;
    if (form_ == Form::Ksef) {
        for (const char* subject : {"Podmiot1", "Podmiot2", "Podmiot3", "PodmiotUpowazniony"})
            role(subject).flags |= Role::Subject;
        role("Podmiot3").flags |= Role::ThirdSubject;
        role("DaneIdentyfikacyjne").flags |= Role::Identification;
        role("NIP").flags |= Role::KsefNip;
        role("IDWew").flags |= Role::InternalId;
        role("P_1").flags |= Role::IssueDate;
        role("P_4B").flags |= Role::IssueDate;
        role("Fa").flags |= Role::InvoiceBody;
        role("FakturaRR").flags |= Role::InvoiceBody;
        role("Zalacznik").flags |= Role::Attachment;
        role("NrKSeFFaKorygowanej").flags |= Role::KsefNumber;
        role("NrKSeFFaZaliczkowej").flags |= Role::KsefNumber;
    }
    if (form_ == Form::Jpk) {
        const std::vector<ControlTotal>& totals = ControlTotalsFor(rootNamespace_);
        definitions_ = &totals;
        // One running total for each definition, in the same order, so one index serves both
        // lists.
        totals_.assign(totals.size(), Total{});
        for (std::size_t i = 0; i < totals.size(); ++i) {
            const ControlTotal& total = totals[i];
            Role& row = role(total.row);
            row.flags |= Role::Row;
            row.rowOf.push_back(static_cast<int>(i));
            Role& control = role(total.element);
            control.flags |= Role::Control;
            control.control = static_cast<int>(i);
            for (const ControlTerm& term : total.terms) {
                Role& t = role(term.element);
                t.flags |= Role::Term;
                t.termOf.emplace_back(static_cast<int>(i), term.sign);
            }
        }
        role("TypDokumentu").flags |= Role::DocumentType;
        for (const char* number : {"LpSprzedazy", "LpZakupu", "LpZapisuDziennika", "LpZapisu", "NumerWiersza"})
            role(number).flags |= Role::RowNumber;
        for (const char* nip : {"NIP", "P_4B", "P_5B"}) role(nip).flags |= Role::NipType;
        for (const char* number : {"NrKontrahenta", "NrDostawcy"}) role(number).flags |= Role::Counterparty;
        role("KodKrajuNadaniaTIN").flags |= Role::Country;
    }
    // White space the schema collapses and a receiver may not.
    if (const TokenElement* token = TokenElementsFor(rootNamespace_)) {
        // The table ends with an entry whose name is null.
        for (; token->name != nullptr; ++token) {
            Role& r = role(token->name);
            r.flags |= Role::Token;
            r.maxLength = token->maxLength;
        }
    }
    // Indexed by id and sized by the number of roles, so this has to follow the last role added.
    // Every numbering is expected to start at 1.
    nextNumber_.assign(roles_.size(), 1);
    numberBreakFinding_.assign(roles_.size(), -1);
    numberBreaks_.assign(roles_.size(), 0);
}

// An open-addressed hash table keyed by the pointer itself. This holds only while a pointer keeps
// standing for the same name. Names without a role are stored too, with id 0, so their text is
// also looked up once. Roles must be complete before the first call, since a stored id is not
// looked up again.
int DocumentRules::IdOf(const char* localName) {
    // The parser hands the same pointer for the same name: look the pointer
    // up first, the text only once per name.
    std::size_t mask = cache_.size() - 1;
    // Multiplying spreads the pointer's bits before the shift and mask pick a slot; neighbouring
    // addresses would otherwise crowd together.
    std::size_t at = (reinterpret_cast<std::uintptr_t>(localName) * 0x9E3779B97F4A7C15ull >> 40) & mask;
    while (cache_[at].name != nullptr) {
        if (cache_[at].name == localName) return cache_[at].id;
        at = (at + 1) & mask;
    }
    const auto found = ids_.find(localName);
    const int id = found == ids_.end() ? 0 : found->second;
    // Keeps the table at most half full, so that probing always meets an empty slot and ends. With
    // 1024 slots the 513th name doubles it.
    if ((cacheUsed_ + 1) * 2 > cache_.size()) {
        std::vector<CacheSlot> old(cache_.size() * 2);
        // After the swap cache_ is the empty, larger table and `old` holds the entries to place
        // again; their slots change because the mask does.
        old.swap(cache_);
        cacheUsed_ = 0;
        for (const CacheSlot& slot : old)
            if (slot.name != nullptr) {
                mask = cache_.size() - 1;
                std::size_t to = (reinterpret_cast<std::uintptr_t>(slot.name) * 0x9E3779B97F4A7C15ull >> 40) & mask;
                while (cache_[to].name != nullptr) to = (to + 1) & mask;
                cache_[to] = slot;
                ++cacheUsed_;
            }
        mask = cache_.size() - 1;
        // The slot found earlier belonged to the smaller table, so the search for a free one
        // starts over.
        at = (reinterpret_cast<std::uintptr_t>(localName) * 0x9E3779B97F4A7C15ull >> 40) & mask;
        while (cache_[at].name != nullptr) at = (at + 1) & mask;
    }
    cache_[at] = CacheSlot{localName, id};
    ++cacheUsed_;
    return id;
}

// Called for the first element only, because it leaves form_ at something other than Unknown. A
// missing namespace is treated as empty text.
void DocumentRules::OnRoot(const char* uri) {
    rootNamespace_ = uri != nullptr ? uri : "";
    form_ = Form::Other;
    for (const char* ksef : kKsefNamespaces)
        if (rootNamespace_ == ksef) form_ = Form::Ksef;
    if (form_ == Form::Other && IsJpkNamespace(rootNamespace_)) form_ = Form::Jpk;
    DefineRoles();

    // What the file's head showed, now that the form is known.
    const bool otherEncoding = !declaredEncoding_.empty() && !EqualsNoCase(declaredEncoding_, "UTF-8");
    if (form_ == Form::Ksef || form_ == Form::Jpk) {
        const bool ksef = form_ == Form::Ksef;
        const char* rule = ksef ? "ksef-encoding" : "jpk-encoding";
        const char* receiver = ksef ? "KSeF przyjmuje" : "bramka JPK przyjmuje";
        // What the bytes show goes before what the declaration says, so a file gets at most one
        // encoding finding.
        if (!notUtf8_.empty())
            Add(rule, true, "", 1, 1,
                "Plik jest zapisany w " + notUtf8_ + ", a " + receiver + " tylko pliki w UTF-8.");
        else if (otherEncoding)
            Add(rule, true, "", 1, 1,
                "Deklaracja XML podaje kodowanie \"" + declaredEncoding_ + "\", a " + receiver + " tylko pliki w UTF-8.");
    }
    if (form_ == Form::Ksef) {
        if (byteOrderMark_)
            Add("ksef-bom", true, "", 1, 1,
                "Plik zaczyna się znacznikiem kolejności bajtów (BOM), a KSeF odrzuca taki plik: zapisz go w UTF-8 bez BOM.");
        // Instructions before the root could not be judged when they were met. They are reported
        // now for KSeF and dropped for the other forms.
        for (const PendingInstruction& instruction : pendingInstructions_)
            Add("ksef-pi", true, "", instruction.line, instruction.column,
                "Instrukcja przetwarzania <?" + instruction.target + " ...?>: KSeF odrzuca fakturę, która ją zawiera.");
    }
    pendingInstructions_.clear();
}

void DocumentRules::StartElement(const char* localName, const char* prefix, const char* uri, int attributeCount,
                                 const char* const* attributes, long long line, long long column) {
    // Has to come before IdOf, which would otherwise store ids before the roles exist.
    if (form_ == Form::Unknown) OnRoot(uri);
    const int id = IdOf(localName);
    long long index = 1;
    if (depth_ > 0) {
        // Its place among the siblings of its name.
        std::vector<Frame::Count>& siblings = frames_[depth_ - 1].children;
        bool found = false;
        for (Frame::Count& c : siblings)
            if (c.localName == localName && c.prefix == prefix) {
                index = ++c.count;
                found = true;
                break;
            }
        if (!found) siblings.push_back(Frame::Count{localName, prefix, 1});
    }
    // Growing may move the frames, so the stack is enlarged before the reference below is taken;
    // `siblings` above is no longer used by then.
    if (depth_ == frames_.size()) frames_.resize(frames_.size() * 2);
    Frame& frame = frames_[depth_++];
    frame.localName = localName;
    frame.prefix = prefix;
    frame.id = id;
    frame.index = index;
    frame.line = line;
    frame.column = column;
    // Unique for every element, unlike depth or index, so ValueEnded can tell whether two values
    // had the very same parent.
    frame.serial = ++serial_;
    frame.charReported = false;
    // Frames are reused by later elements at the same depth, so sibling counts left by the
    // previous one have to go.
    frame.children.clear();

    if (form_ == Form::Ksef && attributeCount > 0) {
        for (int i = 0; i < attributeCount; ++i) {
            // Each attribute takes five pointers: the first is its name, and the last two mark the
            // start and end of its value, which is measured by them and not by a closing zero.
            const char* const* attribute = attributes + 5 * i;
            CheckCharacters(attribute[3], static_cast<std::size_t>(attribute[4] - attribute[3]), attribute[0]);
        }
    }
    if (id == 0) return;
    const Role& role = roles_[static_cast<std::size_t>(id)];
    if (role.flags & Role::kValue) {
        // Depths count from 1, so 0 can mean that nothing is being captured. A value element
        // nested in another takes the capture over, and the outer one then ends without a value
        // check.
        captureDepth_ = depth_;
        text_.clear();
    }
    if (role.flags & Role::Row) RowStarted(id);
    // Stays set for the rest of the document and raises the size limit in Finish.
    if (role.flags & Role::Attachment) attachment_ = true;
}

void DocumentRules::Text(const char* text, std::size_t length) {
    // An element whose refused character is already reported is not searched again, so a long bad
    // text gives one finding. Children have frames of their own and are still searched.
    if (form_ == Form::Ksef && depth_ > 0 && !frames_[depth_ - 1].charReported) CheckCharacters(text, length, nullptr);
    // Text may come in several pieces, so they are joined. The depth test leaves out text that
    // belongs to child elements.
    if (captureDepth_ != 0 && captureDepth_ == depth_) text_.append(text, length);
}

void DocumentRules::EndElement() {
    if (depth_ == 0) return;
    const Frame& frame = frames_[depth_ - 1];
    if (frame.id != 0) {
        const Role& role = roles_[static_cast<std::size_t>(frame.id)];
        if (captureDepth_ == depth_) {
            // Runs before depth_ goes down, because ValueEnded finds the parent and the path
            // through it. Children end before their row does, so RowEnded sees a complete row sum.
            ValueEnded(frame, role, text_);
            captureDepth_ = 0;
        }
        if (role.flags & Role::Row) RowEnded(frame.id);
    }
    --depth_;
}

void DocumentRules::ProcessingInstruction(const char* target, long long line, long long column) {
    if (form_ == Form::Unknown) {
        // Before the root the form is unknown, so the instruction is kept, with its position,
        // until OnRoot.
        pendingInstructions_.push_back(PendingInstruction{target != nullptr ? target : "", line, column});
        return;
    }
    if (form_ == Form::Ksef)
        Add("ksef-pi", true, depth_ > 0 ? PathOf(depth_) : "", line, column,
            std::string("Instrukcja przetwarzania <?") + (target != nullptr ? target : "") +
                " ...?>: KSeF odrzuca fakturę, która ją zawiera.");
}

// Clears what the previous row left. Without this its amounts and its FP mark would carry over
// into the next row.
void DocumentRules::RowStarted(int id) {
    for (int t : roles_[static_cast<std::size_t>(id)].rowOf) {
        Total& total = totals_[static_cast<std::size_t>(t)];
        total.rowSum = Decimal();
        total.rowExcluded = false;
    }
}

void DocumentRules::RowEnded(int id) {
    const std::vector<ControlTotal>& definitions = *definitions_;
    for (int t : roles_[static_cast<std::size_t>(id)].rowOf) {
        Total& total = totals_[static_cast<std::size_t>(t)];
        const ControlTotal& definition = definitions[static_cast<std::size_t>(t)];
        // Counting totals take every row, including those that an FP document type keeps out of
        // the sums.
        if (definition.count) {
            ++total.rows;
            continue;
        }
        if (total.rowExcluded) continue;
        // The sign is judged on the row's sum and not on single terms. With onlySign below 0, rows
        // of -5, 3 and -2 add up to 7.
        if (definition.onlySign < 0 && total.rowSum.Negative()) total.sum += total.rowSum.Abs();
        if (definition.onlySign > 0 && total.rowSum.Positive()) total.sum += total.rowSum;
        if (definition.onlySign == 0) total.sum += total.rowSum;
    }
}

void DocumentRules::ValueEnded(const Frame& frame, const Role& role, std::string_view raw) {
    // Most checks use the trimmed value, but CheckTokenValue gets the raw one, since blanks are
    // just what it looks for.
    const std::string_view value = Trimmed(raw);
    const std::size_t depth = depth_;
    // The element being ended is at depth - 1, its parent at depth - 2. Near the root these are
    // null, and the checks that need them are skipped or treat them as absent.
    const Frame* parent = depth >= 2 ? &frames_[depth - 2] : nullptr;
    const Frame* grandparent = depth >= 3 ? &frames_[depth - 3] : nullptr;
    auto parentHas = [&](std::uint32_t flag) {
        return parent != nullptr && parent->id != 0 && (roles_[static_cast<std::size_t>(parent->id)].flags & flag) != 0;
    };
    auto grandparentHas = [&](std::uint32_t flag) {
        return grandparent != nullptr && grandparent->id != 0 &&
               (roles_[static_cast<std::size_t>(grandparent->id)].flags & flag) != 0;
    };
    const std::uint32_t flags = role.flags;

    if (flags & Role::Token) CheckTokenValue(frame, raw);

    if (flags & Role::Term) {
        const std::optional<Decimal> amount = Decimal::Parse(value);
        for (const auto& [t, sign] : role.termOf) {
            Total& total = totals_[static_cast<std::size_t>(t)];
            const ControlTotal& definition = (*definitions_)[static_cast<std::size_t>(t)];
            // The same element name can also occur outside the total's row; there it must not
            // change the sum.
            if (parent == nullptr || std::strcmp(parent->localName, definition.row) != 0) continue;
            if (!amount) {
                // One unreadable amount makes the comparison meaningless, so CheckControlTotals
                // passes over the total. An element that is absent simply adds nothing.
                total.unreadable = true;
                continue;
            }
            if (sign > 0)
                total.rowSum += *amount;
            else
                total.rowSum -= *amount;
        }
    }
    if ((flags & Role::DocumentType) && value == "FP" && parent != nullptr && parent->id != 0) {
        const std::vector<ControlTotal>& definitions = *definitions_;
        // Only marks the row; RowEnded does the leaving out. The type may therefore come before or
        // after the amounts.
        for (int t : roles_[static_cast<std::size_t>(parent->id)].rowOf)
            if (definitions[static_cast<std::size_t>(t)].withoutFP) totals_[static_cast<std::size_t>(t)].rowExcluded = true;
    }
    if (flags & Role::Control) {
        Total& total = totals_[static_cast<std::size_t>(role.control)];
        // The declared value is only kept here, because the control element may stand before or
        // after the rows. Path and position are saved too, since the frames are gone by Finish.
        total.declaredSeen = true;
        total.declaredText = std::string(value);
        total.path = PathOf(depth);
        total.line = frame.line;
        total.column = frame.column;
    }
    if (flags & Role::RowNumber) {
        const std::size_t id = static_cast<std::size_t>(frame.id);
        long long number = -1;
        // Fewer than 18 digits always fit a long long, so stoll cannot throw. Other values leave
        // -1 and do not touch the numbering.
        if (!value.empty() && value.size() < 18 && value.find_first_not_of("0123456789") == std::string_view::npos)
            number = std::stoll(std::string(value));
        if (number >= 0 && number != nextNumber_[id]) {
            ++numberBreaks_[id];
            if (numberBreakFinding_[id] < 0) {
                numberBreakFinding_[id] = static_cast<int>(findings_.size());
                AddAt("jpk-lp", false, frame, depth,
                      NameOf(frame) + " = " + std::string(value) + ", a oczekiwano " + std::to_string(nextNumber_[id]) +
                          ": numery wierszy mają biec 1, 2, 3 ... w kolejności dokumentu.");
            }
        }
        // Goes on from the number found, so one gap is one break: for 1, 2, 5, 6 only the 5
        // differs, with 3 expected, and then 6 is right.
        if (number >= 0) nextNumber_[id] = number + 1;
    }
    if (flags & Role::Country) {
        country_ = std::string(value);
        // Ties the country to this one parent, so that it does not apply to a later row that gives
        // none.
        countrySerial_ = parent != nullptr ? parent->serial : -1;
    }
    if (flags & (Role::NipType | Role::Counterparty)) {
        bool polish = (flags & Role::NipType) != 0;
        if (!polish) {
            const bool countryHere = parent != nullptr && countrySerial_ == parent->serial;
            // No country, an empty one or "PL" means a Polish number. The country counts only when
            // it came earlier under the same parent.
            polish = !countryHere || country_.empty() || country_ == "PL";
        }
        // Comparing the optional with false is deliberate: nullopt is not equal to false, so a
        // value not shaped like a NIP gives no finding here. Writing `!` instead would report
        // exactly those. The other check-digit tests below work the same way.
        if (polish && NipCheckDigitRight(value) == false)
            AddAt("nip", false, frame, depth,
                  "NIP " + std::string(value) + " w elemencie " + NameOf(frame) + " ma błędną cyfrę kontrolną.");
    }
    // For KSeF the element's place counts too: a NIP is checked only inside DaneIdentyfikacyjne of
    // one of the subject elements.
    if ((flags & Role::KsefNip) && parentHas(Role::Identification) && grandparentHas(Role::Subject) &&
        NipCheckDigitRight(value) == false)
        AddAt("nip", true, frame, depth,
              "NIP " + std::string(value) + " w elemencie " + NameOf(*grandparent) + "/" + NameOf(*parent) + "/" +
                  NameOf(frame) + " ma błędną cyfrę kontrolną.");
    // Only the first 10 characters are a NIP; a value no longer than that is not looked at.
    if ((flags & Role::InternalId) && parentHas(Role::Identification) && grandparentHas(Role::ThirdSubject) &&
        value.size() > 10 && NipCheckDigitRight(value.substr(0, 10)) == false)
        AddAt("nip", true, frame, depth,
              "Identyfikator wewnętrzny " + std::string(value) + " w elemencie " + NameOf(frame) + " zaczyna się NIP-em " +
                  std::string(value.substr(0, 10)) + " z błędną cyfrą kontrolną.");
    // Text order equals date order for two YYYY-MM-DD values: "2025-10-02" is above "2025-09-30"
    // at the first digit of the month. Today itself passes.
    if ((flags & Role::IssueDate) && parentHas(Role::InvoiceBody) && value.size() == 10 && value > today_)
        AddAt("ksef-date", true, frame, depth,
              "Data wystawienia " + NameOf(frame) + " = " + std::string(value) + " jest późniejsza niż dzisiejsza (" + today_ +
                  "): KSeF odrzuca fakturę z datą z przyszłości.");
    if (flags & Role::KsefNumber) {
        const std::optional<bool> right = KsefNumberChecksumRight(value);
        if (right == false) {
            char hex[3];
            // A result of false means the value has 35 or 36 characters, so cutting off the last
            // three is within range.
            const std::string_view data = value.substr(0, value.size() - 3);
            std::string expected(KsefChecksumOf(data, hex));
            AddAt("nr-ksef", true, frame, depth,
                  "Numer KSeF " + std::string(value) + " w elemencie " + NameOf(frame) +
                      " ma błędną sumę kontrolną: jest " + std::string(value.substr(value.size() - 2)) +
                      ", a z pozostałych znaków wychodzi " + expected + ".");
        }
    }
    if ((flags & Role::Pesel) && PeselCheckDigitRight(value) == false)
        AddAt("pesel", false, frame, depth,
              "PESEL " + std::string(value) + " w elemencie " + NameOf(frame) + " ma błędną cyfrę kontrolną.");
    if ((flags & Role::Regon) && RegonCheckDigitRight(value) == false)
        AddAt("regon", false, frame, depth,
              "REGON " + std::string(value) + " w elemencie " + NameOf(frame) + " ma błędną cyfrę kontrolną.");
}

// Decodes UTF-8 by hand and stops at the first refused character. It needs an open element, since
// the finding is placed on the innermost frame; both callers see to that.
void DocumentRules::CheckCharacters(const char* text, std::size_t length, const char* attribute) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        // Nothing below 0x7F is on the refused list, so plain ASCII text goes through quickly.
        if (b < 0x7F) continue;
        unsigned long c = 0;
        std::size_t extra = 0;
        if (b == 0x7F) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            continue;
        }
        if (i + extra >= length) break;  // cut in the middle: the parser never does
        for (std::size_t k = 1; k <= extra; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
        // Moves to the last byte of the sequence; the loop's own step then reaches the next
        // character.
        i += extra;
        if (!RefusedByKsef(c)) continue;
        Frame& frame = frames_[depth_ - 1];
        const std::string where = attribute != nullptr
                                      ? "Atrybut " + std::string(attribute) + " elementu " + NameOf(frame)
                                      : "Element " + NameOf(frame);
        AddAt("ksef-char", true, frame, depth_,
              where + " zawiera znak " + CodePointText(c) + ", którego KSeF nie przyjmuje.");
        // Set for attributes as well, so after a bad attribute the element's own text is not
        // searched.
        frame.charReported = true;
        return;
    }
}

void DocumentRules::CheckTokenValue(const Frame& frame, std::string_view raw) {
    // Collapsed form: no leading, trailing or doubled space, no tab or line break.
    bool collapsed = true;
    for (std::size_t i = 0; i < raw.size() && collapsed; ++i) {
        const char c = raw[i];
        if (c == '\t' || c == '\n' || c == '\r') collapsed = false;
        // Catches a space at either end or before another one. The end is tested before raw[i + 1]
        // is read.
        if (c == ' ' && (i == 0 || i + 1 == raw.size() || raw[i + 1] == ' ')) collapsed = false;
    }
    if (collapsed) return;
    std::string value;
    bool space = false;
    for (char c : raw) {
        if (Blank(c)) {
            // A run of blanks only leaves a note, written as one space before the next character.
            // Leading blanks leave none and trailing ones are never written: "  a \t b " becomes
            // "a b".
            space = !value.empty();
            continue;
        }
        if (space) value += ' ';
        space = false;
        value += c;
    }
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "ż" counts
    // once though it takes two bytes.
    std::size_t rawLength = 0;  // in characters, as maxLength counts
    for (unsigned char c : raw)
        if ((c & 0xC0) != 0x80) ++rawLength;
    const Role& role = roles_[static_cast<std::size_t>(frame.id)];
    // Long values are cut, saying how long they were.
    std::size_t cut = 0;
    // Stops on the first byte of the 200th character, so the cut never splits a character. 250
    // ASCII letters show 199 and then their full size in bytes.
    for (std::size_t chars = 0; cut < value.size() && chars < 200; ++cut)
        if ((static_cast<unsigned char>(value[cut]) & 0xC0) != 0x80 && ++chars == 200) break;
    const std::string shown = cut < value.size() ? value.substr(0, cut) + "... (" + std::to_string(value.size()) + " bajtów)" : value;
    std::string message = "Wartość elementu " + NameOf(frame) +
                          " ma spacje na początku lub końcu, podwójne spacje, tabulatory lub podziały wierszy; schemat sprawdza ją po ściśnięciu: \"" +
                          shown + "\".";
    // The schema measures the collapsed value, so this concerns the length as written: " ab " has
    // 4 characters against a maxLength of 3. Zero means no limit is known.
    if (role.maxLength > 0 && static_cast<long long>(rawLength) > role.maxLength)
        message += " Przed ściśnięciem ma " + std::to_string(rawLength) + " znaków, więcej niż dopuszczalne " +
                   std::to_string(role.maxLength) + ", co odbiorca może odrzucić.";
    AddAt("token-space", false, frame, depth_, message);
}

std::string DocumentRules::NameOf(const Frame& frame) const {
    if (frame.prefix == nullptr) return frame.localName;
    return std::string(frame.prefix) + ":" + frame.localName;
}

// Depends on frames still open, so it has to be called before EndElement takes them off the stack.
std::string DocumentRules::PathOf(std::size_t depth) const {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) {
        path += "/" + NameOf(frames_[i]);
        // The index appears only from the second sibling on, as in /JPK/Wiersz[2], so a path
        // without one means the first.
        if (i > 0 && frames_[i].index > 1) path += "[" + std::to_string(frames_[i].index) + "]";
    }
    return path;
}

void DocumentRules::Add(const char* rule, bool error, std::string path, long long line, long long column,
                        std::string message) {
    (error ? errors_ : warnings_) += 1;
    if (findings_.size() >= kKeptFindings) {
        ++omitted_;
        return;
    }
    findings_.push_back(Finding{rule, error, std::move(path), line, column, std::move(message)});
}

void DocumentRules::AddAt(const char* rule, bool error, const Frame& frame, std::size_t depth, std::string message) {
    Add(rule, error, PathOf(depth), frame.line, frame.column, std::move(message));
}

void DocumentRules::CheckControlTotals() {
    const std::vector<ControlTotal>& definitions = *definitions_;
    for (std::size_t t = 0; t < totals_.size(); ++t) {
        const Total& total = totals_[t];
        const ControlTotal& definition = definitions[t];
        // With no declared value there is nothing to compare, and a sum with an unreadable amount
        // would give a false alarm.
        if (!total.declaredSeen || total.unreadable) continue;
        const std::optional<Decimal> declared = Decimal::Parse(total.declaredText);
        if (!declared) continue;  // the schema says what is wrong with it
        if (definition.count) {
            // Rows are turned into a Decimal so that a declared "3.0" equals 3 rows. A declared 3
            // against 5 rows gives the difference -2.
            const Decimal rows = Decimal::FromInteger(total.rows);
            if (*declared == rows) continue;
            Add("jpk-ctrl", true, total.path, total.line, total.column,
                std::string("Liczba kontrolna ") + definition.element + " = " + declared->Text(0) + ", a wierszy " +
                    definition.row + " jest " + std::to_string(total.rows) + ": różnica " + (*declared - rows).Text(0) + ".");
            continue;
        }
        // Decimals are exact, so equality needs no tolerance and a difference of one grosz is
        // reported.
        if (*declared == total.sum) continue;
        Add("jpk-ctrl", true, total.path, total.line, total.column,
            std::string("Suma kontrolna ") + definition.element + " = " + declared->Text() + " zł, a suma z wierszy (" +
                FormulaText(definition) + ") = " + total.sum.Text() + " zł: różnica " + (*declared - total.sum).Text() +
                " zł.");
    }
}

void DocumentRules::Finish(bool whole) {
    readWhole_ = whole;
    // After a partial read the sums and counts lack rows and an attachment may not have been met,
    // so these last checks would report mistakes that are not there.
    if (!whole) return;
    if (form_ == Form::Ksef) {
        const std::uint64_t limit = attachment_ ? kKsefLimitWithAttachments : kKsefLimit;
        if (fileSize_ > limit)
            Add("ksef-size", true, "", 1, 1,
                "Plik ma " + GroupedThousands(fileSize_) + " bajtów, a KSeF przyjmuje fakturę do " +
                    GroupedThousands(limit) + " bajtów" + (attachment_ ? " (z załącznikiem)." : " (3 000 000 z załącznikiem)."));
    }
    if (form_ == Form::Jpk) CheckControlTotals();
    for (std::size_t id = 0; id < numberBreaks_.size(); ++id) {
        const int at = numberBreakFinding_[id];
        if (at >= 0 && numberBreaks_[id] > 1)
            findings_[static_cast<std::size_t>(at)].message +=
                " Takich miejsc jest " + std::to_string(numberBreaks_[id]) + ".";
    }
}

}  // namespace zv::rules
