#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppXmlFileStorage.h"
#include "request/FormState.h"

namespace zv::settings {

struct Point {
    int x = 0;
    int y = 0;
};

// Edges in screen pixels; right and bottom lie just outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// The window's placement as the settings file keeps it: placement flags,
// the minimised and maximised positions and the normal (restored) outer
// rectangle, frame included.
struct WindowPlacement {
    int Flags = 0;
    Point MinPosition{-1, -1};
    Point MaxPosition{-1, -1};
    Rect NormalPosition;
};

// The screens the program sees: the density and each monitor's rectangle.
struct ScreenSetup {
    int PixelsPerInch = 96;
    std::vector<Rect> Monitors;

    // The union of all monitors.
    Rect Desktop() const;
    bool OnSomeMonitor(Point p) const;
};

// The eight stored control values, in the order they are applied and stored.
enum class Control {
    JvFilenameEdit_XML, ed_NameSpace, fn_ShematXSD, cbh_GetFromXML, xsd_1, xsd_2, chb_noDek, xsd_3, chb_Kontrola,
    ErrorList_Size
};

struct StoredControl {
    Control Id;
    const char* Component;
    const char* Property;  // "Checked" for a check state; any other is a text ("Text", "Size")
};

inline constexpr std::array<StoredControl, 8> StoredControls = {{
    {Control::JvFilenameEdit_XML, "JvFilenameEdit_XML", "Text"},
    {Control::ed_NameSpace, "ed_NameSpace", "Text"},
    {Control::fn_ShematXSD, "fn_ShematXSD", "Text"},
    {Control::cbh_GetFromXML, "cbh_GetFromXML", "Checked"},
    {Control::xsd_1, "xsd_1", "Checked"},
    {Control::xsd_2, "xsd_2", "Checked"},
    {Control::chb_noDek, "chb_noDek", "Checked"},
    {Control::xsd_3, "xsd_3", "Checked"},
}};

// Controls added later, stored after everything above (ZV included), so a
// file written before them still loads (the control keeps its default) and
// the earlier entries keep their place and format.
inline constexpr std::array<StoredControl, 2> AddedControls = {{
    {Control::chb_Kontrola, "chb_Kontrola", "Checked"},
    // The error list window's width and height, "820,420".
    {Control::ErrorList_Size, "ErrorList", "Size"},
}};

// What the form storage reads from and sets on the window's controls. A
// setter may throw; that control then stays as it was and the others are
// still applied.
class FormControls {
public:
    virtual ~FormControls() = default;
    virtual std::string Text(Control control) const = 0;
    virtual void SetText(Control control, const std::string& text) = 0;
    virtual bool Checked(Control control) const = 0;
    // Checking a radio button unchecks the other two; unchecking changes only it.
    virtual void SetChecked(Control control, bool checked) = 0;
};

// The controls as the plain field record holds them.
class FormStateControls : public FormControls {
public:
    explicit FormStateControls(FormState& fields) : fields_(fields) {}
    std::string Text(Control control) const override;
    void SetText(Control control, const std::string& text) override;
    bool Checked(Control control) const override;
    void SetChecked(Control control, bool checked) override;

private:
    FormState& fields_;
};

// The element-name rule: keeps "A"-"Z", "a"-"z", digits, "-", ".", ":" and
// "_"; every other character (a whole UTF-8 sequence counts as one) becomes "_".
std::string ElementName(std::string_view name);

// "MinMaxPos" or "NormPos" for this desktop size, e.g. "NormPos_1920x1080_".
std::string DesktopEntryName(std::string_view base, const ScreenSetup& screens);

// A checked state: "TRUE", "YES", "Y" are true, "FALSE", "NO", "N" false
// (any letter case); any other text is a number, non-zero being true, and
// false when it is none.
bool ReadBoolean(std::string_view text);

// A decimal integer with an optional sign and blanks around; nullopt otherwise.
std::optional<int> ReadInteger(std::string_view text);

// The seven-character key with which `ZV` is scrambled in the file.
inline constexpr std::string_view ZvKey = "Kartelo";

// Scrambles a value into hexadecimal digits, so that any value fits any
// file encoding.
std::string Scramble(std::string_view value, std::string_view key = ZvKey);
// Turns a scrambled text back; nullopt when it is not one.
std::optional<std::string> Unscramble(std::string_view text, std::string_view key = ZvKey);

struct ApplyResult {
    // False when nothing was applied: already applied, or a version below 0.
    bool Applied = false;
    // The placement to give the window; nullopt leaves it where it is.
    std::optional<WindowPlacement> Placement;
};

// The form storage: applies the stored entries under "Form1" to the window
// at its first show and stores the window's values at its close.
class FormStorage {
public:
    // `zvDesignValue`: the design value of the stored value `ZV`.
    FormStorage(AppXmlFileStorage& storage, std::string zvDesignValue);

    // Applies the entries once; later calls do nothing. `current` is the
    // window's placement now (the source of every default).
    ApplyResult Apply(FormControls& controls, const WindowPlacement& current, const ScreenSetup& screens);

    // Stores the window's values into the document once; false when they
    // had been stored already.
    bool Store(const FormControls& controls, const WindowPlacement& current, const ScreenSetup& screens);

    bool HasApplied() const { return applied_; }
    bool HasStored() const { return stored_; }

    // The current value of `ZV`.
    std::string ZV;

private:
    Element& Section();
    const Element* Entry(std::string_view name);
    void Write(std::string_view name, std::string text);
    std::optional<WindowPlacement> ReadPlacement(const WindowPlacement& current, const ScreenSetup& screens);

    AppXmlFileStorage& storage_;
    bool applied_ = false;
    bool stored_ = false;
};

}  // namespace zv::settings
