/*
 * Carries a form's state between its controls and one section of the settings document: check
 * marks, texts, the window's place and the ZV value. Apply reads the section into the controls and
 * Store writes it back, and each does its work only once per object. Both build element names
 * through ElementName, so a reader finds what a writer made. Nothing here touches the disk: Store
 * changes the document that AppXmlFileStorage holds, and that storage must be saved afterwards.
 */
#include "FormStorage.h"

#include <stdexcept>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <exception>
#include <initializer_list>

namespace zv::settings {
namespace {

// Existing files keep their values under this element, so with another name Apply would find none
// of them.
constexpr const char* SectionName = "Form1";

// Only spaces and tabs are cut. A line break stays, and ReadInteger then refuses the text.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Words separated by blanks or commas.
std::vector<std::string_view> Words(std::string_view text) {
    // The words are views into `text`, which must outlive them. Empty words are dropped, so "10,
    // 20" gives two words, but in "1,,2" the 2 moves up to index 1. The turn at i == size closes
    // the last word.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == ',') {
            if (i > start) words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

// A missing word and one that is no integer both give nullopt, so callers need just one fallback.
std::optional<int> WordAsInteger(const std::vector<std::string_view>& words, std::size_t index) {
    return index < words.size() ? ReadInteger(words[index]) : std::nullopt;
}

std::string Joined(std::initializer_list<int> numbers) {
    std::string text;
    for (int n : numbers) {
        if (!text.empty()) text += ',';
        text += std::to_string(n);
    }
    return text;
}

bool IsRadio(Control c) { return c == Control::xsd_1 || c == Control::xsd_2 || c == Control::xsd_3; }

// The mask depends on the position as well as the key byte: at i = 7 the key byte is combined with
// (7 * 37 + 11) & 0xFF = 14. The key's length is a divisor, so the key must not be empty. Saved
// values can be read back only while this formula stays the same.
std::uint8_t Mask(std::string_view key, std::size_t i) {
    return static_cast<std::uint8_t>(static_cast<unsigned char>(key[i % key.size()]) ^ ((i * 37 + 11) & 0xFF));
}

}  // namespace

Rect ScreenSetup::Desktop() const {
    if (Monitors.empty()) return {};
    // Starts from a real monitor and not from zeros, which would pull the origin into the result.
    // Monitors may have negative coordinates: -1280..0 and 0..1920 together span -1280..1920.
    Rect all = Monitors.front();
    for (const Rect& m : Monitors) {
        all.left = std::min(all.left, m.left);
        all.top = std::min(all.top, m.top);
        all.right = std::max(all.right, m.right);
        all.bottom = std::max(all.bottom, m.bottom);
    }
    return all;
}

// False when there are no monitors, and ReadPlacement then refuses any saved place.
bool ScreenSetup::OnSomeMonitor(Point p) const {
    return std::any_of(Monitors.begin(), Monitors.end(), [&](const Rect& m) { return m.Contains(p); });
}

// The exception for ErrorList_Size matters to Store: it is thrown before Write runs, so the
// element stays untouched, where an empty string would overwrite it.
std::string FormStateControls::Text(Control control) const {
    switch (control) {
    case Control::JvFilenameEdit_XML: return fields_.JvFilenameEdit_XML;
    case Control::ed_NameSpace: return fields_.ed_NameSpace;
    case Control::fn_ShematXSD: return fields_.fn_ShematXSD;
    // The plain record holds no window sizes: the file keeps what it had.
    case Control::ErrorList_Size: throw std::logic_error("not in the field record");
    default: return {};
    }
}

void FormStateControls::SetText(Control control, const std::string& text) {
    switch (control) {
    case Control::JvFilenameEdit_XML: fields_.JvFilenameEdit_XML = text; break;
    case Control::ed_NameSpace: fields_.ed_NameSpace = text; break;
    case Control::fn_ShematXSD: fields_.fn_ShematXSD = text; break;
    default: break;
    }
}

bool FormStateControls::Checked(Control control) const {
    switch (control) {
    case Control::cbh_GetFromXML: return fields_.cbh_GetFromXML;
    case Control::chb_noDek: return fields_.chb_noDek;
    case Control::chb_Kontrola: return fields_.chb_Kontrola;
    case Control::xsd_1: return fields_.xsd_1;
    case Control::xsd_2: return fields_.xsd_2;
    case Control::xsd_3: return fields_.xsd_3;
    default: return false;
    }
}

void FormStateControls::SetChecked(Control control, bool checked) {
    // Checking one radio button clears all three first, so at most one is set after it. Unchecking
    // leaves the others alone, so none may be set. If a file marks several as checked, the last
    // one applied wins.
    if (checked && IsRadio(control)) fields_.xsd_1 = fields_.xsd_2 = fields_.xsd_3 = false;
    switch (control) {
    case Control::cbh_GetFromXML: fields_.cbh_GetFromXML = checked; break;
    case Control::chb_noDek: fields_.chb_noDek = checked; break;
    case Control::chb_Kontrola: fields_.chb_Kontrola = checked; break;
    case Control::xsd_1: fields_.xsd_1 = checked; break;
    case Control::xsd_2: fields_.xsd_2 = checked; break;
    case Control::xsd_3: fields_.xsd_3 = checked; break;
    default: break;
    }
}

// Makes a string usable as an element name: "NormPos(1920x1080)" becomes "NormPos_1920x1080_".
// Continuation bytes of UTF-8 are dropped, so a character of several bytes gives a single
// underscore. Different inputs can give the same name, so the names passed in must differ in more
// than their punctuation.
std::string ElementName(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isalnum(c) && c < 0x80) {
            result += static_cast<char>(c);
        } else if (c == '-' || c == '.' || c == ':' || c == '_') {
            result += static_cast<char>(c);
        } else if (c < 0x80 || (c & 0xC0) == 0xC0) {
            result += '_';  // an ASCII character, or the lead byte of a UTF-8 sequence
        }
    }
    return result;
}

// Only the size of the whole desktop goes into the name, so two monitor arrangements of equal
// overall size share one entry.
std::string DesktopEntryName(std::string_view base, const ScreenSetup& screens) {
    const Rect desktop = screens.Desktop();
    return ElementName(std::string(base) + "(" + std::to_string(desktop.Width()) + "x" +
                       std::to_string(desktop.Height()) + ")");
}

std::optional<int> ReadInteger(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 get through. Stopping
        // at once also keeps a long row of digits from overflowing `value`. A positive 2147483648
        // is refused after the sign is applied.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}

bool ReadBoolean(std::string_view text) {
    const std::string_view word = TrimBlanks(text);
    for (const char* yes : {"TRUE", "YES", "Y"}) {
        if (EqualsIgnoringCase(word, yes)) return true;
    }
    for (const char* no : {"FALSE", "NO", "N"}) {
        if (EqualsIgnoringCase(word, no)) return false;
    }
    // Anything that is not one of the words counts as a number: "1" and "-1" are true, while "0",
    // an empty text and unknown words are false.
    return ReadInteger(word).value_or(0) != 0;
}

// XORs each byte with its mask and writes it as two hex digits, so any byte value can stand in XML
// text: a result of 0x3C is written as "3C". The text is twice as long as the value.
std::string Scramble(std::string_view value, std::string_view key) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(static_cast<unsigned char>(value[i]) ^ Mask(key, i));
        text += Hex[b >> 4];
        text += Hex[b & 0x0F];
    }
    return text;
}

// Applies the same mask again, which undoes the XOR, so the key must be the one given to Scramble.
// An odd length or a character that is no hex digit refuses the whole text, with no partial value;
// an empty text gives an empty value.
std::optional<std::string> Unscramble(std::string_view text, std::string_view key) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        value += static_cast<char>(static_cast<std::uint8_t>(hi << 4 | lo) ^ Mask(key, i));
    }
    return value;
}

// ZV keeps this starting value unless Apply finds an entry it can unscramble.
FormStorage::FormStorage(AppXmlFileStorage& storage, std::string zvDesignValue)
    : ZV(std::move(zvDesignValue)), storage_(storage) {}

// Creates the section when it is missing, so it is for writing only; Entry looks without creating,
// and reading leaves the document unchanged.
Element& FormStorage::Section() { return storage_.Root().ChildOrAppend(SectionName); }

const Element* FormStorage::Entry(std::string_view name) {
    const Element* section = storage_.Root().Child(SectionName);
    return section ? section->Child(ElementName(name)) : nullptr;
}

void FormStorage::Write(std::string_view name, std::string text) {
    Section().ChildOrAppend(ElementName(name)).Text = std::move(text);
}

// Gives a placement only if a position was saved and the window would be visible with it;
// otherwise nullopt, even if Flags was readable.
std::optional<WindowPlacement> FormStorage::ReadPlacement(const WindowPlacement& current,
                                                          const ScreenSetup& screens) {
    WindowPlacement placement = current;
    if (const Element* flags = Entry("Flags")) placement.Flags = ReadInteger(flags->Text).value_or(current.Flags);

    bool found = false;
    const Element* minMax = Entry(DesktopEntryName("MinMaxPos", screens));
    // The entry for this desktop size goes first; the general one serves a size that has no entry
    // of its own.
    if (!minMax) minMax = Entry("MinMaxPos");
    if (minMax && !minMax->Text.empty()) {
        const auto words = Words(minMax->Text);
        // Store writes four numbers, but only the first two are read: the maximised position stays
        // as in `current`.
        placement.MinPosition = {WordAsInteger(words, 0).value_or(0), WordAsInteger(words, 1).value_or(0)};
        found = true;
    }
    const Element* normal = Entry(DesktopEntryName("NormPos", screens));
    if (!normal) normal = Entry("NormPos");
    if (normal && !normal->Text.empty()) {
        const auto words = Words(normal->Text);
        // long long keeps the sums from overflowing: left 2147483000 with a width of 800 gives
        // 2147483800, above INT_MAX, and the place is refused.
        const long long left = WordAsInteger(words, 0).value_or(current.NormalPosition.left);
        const long long top = WordAsInteger(words, 1).value_or(current.NormalPosition.top);
        const long long right = left + current.NormalPosition.Width();
        const long long bottom = top + current.NormalPosition.Height();
        if (right > INT_MAX || bottom > INT_MAX) return std::nullopt;
        // The window keeps its design size: only the place is taken.
        placement.NormalPosition = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                                    static_cast<int>(bottom)};
        found = true;
    }
    if (!found) return std::nullopt;

    int pixelsPerInch = screens.PixelsPerInch;
    if (const Element* ppi = Entry("PixelsPerInch")) pixelsPerInch = ReadInteger(ppi->Text).value_or(pixelsPerInch);
    const Rect& r = placement.NormalPosition;
    // A place saved at another pixel density is not used; a missing or unreadable PixelsPerInch
    // counts as equal.
    if (pixelsPerInch != screens.PixelsPerInch || r.left >= r.right) return std::nullopt;
    // Both the top left and the bottom right corner must be on a monitor, though not the same one.
    // The right and bottom edges lie just outside the window, hence the - 1: for 100..900 the last
    // column is 899.
    if (!screens.OnSomeMonitor({r.left, r.top}) || !screens.OnSomeMonitor({r.right - 1, r.bottom - 1}))
        return std::nullopt;
    return placement;
}

ApplyResult FormStorage::Apply(FormControls& controls, const WindowPlacement& current, const ScreenSetup& screens) {
    ApplyResult result;
    if (applied_) return result;
    // Set before anything is read, so a call that stops at the version check also uses up the one
    // attempt.
    applied_ = true;

    const Element* version = Entry("FormVersion");
    // A missing version counts as 0 and is accepted; an unreadable one becomes -1 and, like any
    // negative one, leaves the controls and ZV untouched.
    if ((version ? ReadInteger(version->Text).value_or(-1) : 0) < 0) return result;
    result.Applied = true;

    // The placement is only handed back; moving the window is left to the caller.
    result.Placement = ReadPlacement(current, screens);
    std::vector<StoredControl> controlsToApply(StoredControls.begin(), StoredControls.end());
    controlsToApply.insert(controlsToApply.end(), AddedControls.begin(), AddedControls.end());
    for (const StoredControl& stored : controlsToApply) {
        const Element* entry = Entry(std::string(stored.Component) + "_" + stored.Property);
        // A control without an entry keeps its present state, so a file that lacks some controls
        // still works.
        if (!entry) continue;
        try {
            if (std::string_view(stored.Property) != "Checked") {
                controls.SetText(stored.Id, entry->Text);
            } else {
                controls.SetChecked(stored.Id, ReadBoolean(entry->Text));
            }
        } catch (const std::exception&) {
            // That control stays as it was; the others are still applied.
        }
    }
    if (const Element* zv = Entry("ZV")) {
        if (auto value = Unscramble(zv->Text)) ZV = std::move(*value);
    }
    return result;
}

bool FormStorage::Store(const FormControls& controls, const WindowPlacement& current, const ScreenSetup& screens) {
    // A second call changes nothing, so the state at the first call is what stays in the document.
    if (stored_) return false;
    stored_ = true;

    Write("FormVersion", "0");
    Write("Flags", std::to_string(current.Flags));
    Write("PixelsPerInch", std::to_string(screens.PixelsPerInch));
    const std::string minMax = Joined({current.MinPosition.x, current.MinPosition.y, current.MaxPosition.x,
                                       current.MaxPosition.y});
    // Written twice: once under the name for this desktop size and once under the general name
    // that ReadPlacement falls back on.
    Write(DesktopEntryName("MinMaxPos", screens), minMax);
    Write("MinMaxPos", minMax);
    const Rect& r = current.NormalPosition;
    const std::string normal = Joined({r.left, r.top, r.right, r.bottom});
    Write(DesktopEntryName("NormPos", screens), normal);
    Write("NormPos", normal);

    for (const StoredControl& stored : StoredControls) {
        const std::string name = std::string(stored.Component) + "_" + stored.Property;
        try {
            if (std::string_view(stored.Property) == "Text") {
                // The control is read before Write is entered, so an exception leaves no new or
                // half-changed element behind.
                Write(name, controls.Text(stored.Id));
            } else {
                Write(name, controls.Checked(stored.Id) ? "TRUE" : "FALSE");
            }
        } catch (const std::exception&) {
            // An unreadable control keeps what the file had for it.
        }
    }
    Write("ZV", Scramble(ZV));
    // Here every property but "Checked" is stored as text, which matches how Apply reads it back.
    for (const StoredControl& added : AddedControls) {
        try {
            const std::string name = std::string(added.Component) + "_" + added.Property;
            if (std::string_view(added.Property) != "Checked")
                Write(name, controls.Text(added.Id));
            else
                Write(name, controls.Checked(added.Id) ? "TRUE" : "FALSE");
        } catch (const std::exception&) {
            // As above: the file keeps what it had.
        }
    }
    return true;
}

}  // namespace zv::settings
