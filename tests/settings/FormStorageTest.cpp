/*
 * Checks how form state travels between a settings document held in memory and the plain values of
 * a form's controls. Entries written as XML text are parsed into a Stored, FormStorage::Apply
 * passes them through FormStateControls into a FormState, and the tests compare its fields and the
 * returned placement. Where Store is called, the entries it wrote are read back from the same
 * document through Text. A FormStorage applies once and stores once, so the loops over form cases
 * build a fresh document, state and FormStorage for each case. The conversion helpers for
 * booleans, entry names and scrambled text are also tested directly.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "AppXmlFileStorage.h"
#include "FormStorage.h"

namespace zv::settings {
namespace {

// The density comes first, then one left, top, right, bottom rectangle for each monitor.
const ScreenSetup FullHd{96, {{0, 0, 1920, 1080}}};
// The normal position is 382 wide and 267 high; the expected rectangles below are a stored top
// left corner plus this size.
const WindowPlacement Design{0, {-1, -1}, {-1, -1}, {436, 323, 818, 590}};

// A storage whose document is parsed from `form1Children`, the entries
// under Form1; nothing touches the disk.
struct Stored {
    // The text is pasted in as raw XML, so callers must pass well-formed elements with special
    // characters already escaped.
    explicit Stored(const std::string& form1Children) : storage("/nonexistent/ustawienia.xml") {
        const ParseResult parsed =
            Parse("<Configuration><Form1>" + form1Children + "</Form1></Configuration>", storage.Doc());
        // A constructor cannot use the ASSERT macros, so a parse error is recorded as a failure
        // and the test carries on.
        EXPECT_TRUE(parsed) << parsed.Reason;
    }
    // Form1 is dereferenced without a check, which relies on the constructor having parsed it. The
    // marker for an absent entry keeps it distinct from one that is present but empty.
    std::string Text(const std::string& entry) {
        const Element* e = storage.Root().Child("Form1")->Child(entry);
        return e ? e->Text : "<missing>";
    }
    AppXmlFileStorage storage;
};

TEST(FormStorage, BooleanWordsInAnyCaseThenNumbers) {
    // Words match in any case; other text counts as checked only when it is a whole number other
    // than zero. So "2" and "-1" are true, while "1.5" and the unlisted word "TAK" are false.
    const struct {
        const char* text;
        bool checked;
    } cases[] = {
        {"TRUE", true}, {"true", true}, {"Yes", true}, {"y", true}, {"1", true}, {"2", true}, {"-1", true},
        {"FALSE", false}, {"no", false}, {"N", false}, {"0", false}, {"", false}, {"maybe", false},
        {"1.5", false}, {"TAK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadBoolean(c.text), c.checked);
    }
}

TEST(FormStorage, ElementNameRuleReplacesEveryOtherCharacterOnce) {
    EXPECT_EQ(ElementName("MinMaxPos(1920x1080)"), "MinMaxPos_1920x1080_");
    // Besides letters and digits, the characters - . : and _ are kept.
    EXPECT_EQ(ElementName("a-b.c:d_e9"), "a-b.c:d_e9");
    // Replacement goes by character, not by byte: the backslash, ż, the space and ś give four
    // underscores, though ż and ś take two bytes each in UTF-8.
    EXPECT_EQ(ElementName("Form1\\ż ś"), "Form1____");
    // The size is that of the rectangle around all monitors: from -1280 to 1920 is 3200 wide, from
    // 0 to 1080 is 1080 high. The brackets around it then become underscores.
    EXPECT_EQ(DesktopEntryName("NormPos", ScreenSetup{96, {{0, 0, 1920, 1080}, {-1280, 56, 0, 1080}}}),
              "NormPos_3200x1080_");
}

TEST(FormStorage, VersionBelowZeroOrNoNumberAppliesNothingAndClosingRewritesEveryEntry) {
    const struct {
        const char* version;
        bool applied;
    } cases[] = {{"-1", false}, {"abc", false}, {"", false}, {"0", true}, {"7", true}, {nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "missing");
        // A null version leaves the FormVersion entry out altogether, which is accepted, unlike an
        // entry that is present but empty.
        Stored file((c.version ? std::string("<FormVersion>") + c.version + "</FormVersion>" : std::string()) +
                    "<NormPos>100,100,0,0</NormPos><ed_NameSpace_Text>stored</ed_NameSpace_Text>"
                    "<xsd_1_Checked>TRUE</xsd_1_Checked><ZV>" + Scramble("stored credit") + "</ZV>");
        FormState fields;
        FormStateControls controls(fields);
        // The second argument is the value ZV starts with, and it stays when nothing is applied.
        FormStorage form(file.storage, "design");

        const ApplyResult result = form.Apply(controls, Design, FullHd);
        EXPECT_EQ(result.Applied, c.applied);
        EXPECT_EQ(result.Placement.has_value(), c.applied);
        EXPECT_EQ(fields.ed_NameSpace, c.applied ? "stored" : "");
        EXPECT_EQ(fields.xsd_1, c.applied);
        EXPECT_EQ(form.ZV, c.applied ? "stored credit" : "design");

        // Storing works even after a refused Apply, and then overwrites the stored entries with
        // the current state: xsd_1_Checked goes from TRUE to FALSE for version "-1".
        form.Store(controls, Design, FullHd);
        EXPECT_EQ(file.Text("FormVersion"), "0");
        EXPECT_EQ(file.Text("NormPos"), "436,323,818,590");
        EXPECT_EQ(file.Text("xsd_1_Checked"), c.applied ? "TRUE" : "FALSE");
    }
}

TEST(FormStorage, RadioButtonsCheckingOneUnchecksTheOthersUncheckingChangesOnlyIt) {
    // xsd_2 is checked in a new FormState. In the second case checking xsd_3 therefore clears both
    // xsd_1 and xsd_2, though xsd_2 has no entry; in the last case unchecking xsd_1 leaves xsd_2
    // checked.
    const struct {
        const char* entries;
        bool xsd_1, xsd_2, xsd_3;
    } cases[] = {
        {"<xsd_1_Checked>TRUE</xsd_1_Checked><xsd_2_Checked>FALSE</xsd_2_Checked><xsd_3_Checked>FALSE</xsd_3_Checked>",
         true, false, false},
        {"<xsd_1_Checked>TRUE</xsd_1_Checked><xsd_3_Checked>TRUE</xsd_3_Checked>", false, false, true},
        {"<xsd_1_Checked>FALSE</xsd_1_Checked><xsd_2_Checked>FALSE</xsd_2_Checked><xsd_3_Checked>FALSE</xsd_3_Checked>",
         false, false, false},
        {"<xsd_1_Checked>FALSE</xsd_1_Checked>", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        Stored file(c.entries);
        FormState fields;
        FormStateControls controls(fields);
        FormStorage(file.storage, "").Apply(controls, Design, FullHd);
        EXPECT_EQ(fields.xsd_1, c.xsd_1);
        EXPECT_EQ(fields.xsd_2, c.xsd_2);
        EXPECT_EQ(fields.xsd_3, c.xsd_3);
        EXPECT_TRUE(fields.cbh_GetFromXML);  // missing entry: design state
    }
}

TEST(FormStorage, StoredPositionIsUsedOnlyForThisDensityAndWhenBothCornersLieOnAMonitor) {
    // The monitors meet at x = 1920, so a window from 1800 to 2182 has its corners on different
    // monitors, yet both are on a screen.
    const ScreenSetup twoScreens{96, {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}};
    // Only the first two stored numbers count; the size is the current one, so 100,200 gives
    // 482,467 whatever follows. At left 1800 the right edge would be 2182, beyond a single 1920
    // screen, and no placement is returned.
    const struct {
        const char* name;
        std::string entries;
        ScreenSetup screens;
        std::optional<Rect> placed;
    } cases[] = {
        {"plain", "<NormPos>100,200,0,0</NormPos>", FullHd, Rect{100, 200, 482, 467}},
        {"desktop entry wins", "<NormPos_1920x1080_>10,20,1,1</NormPos_1920x1080_><NormPos>100,200,1,1</NormPos>",
         FullHd, Rect{10, 20, 392, 287}},
        {"other desktop falls back", "<NormPos_3840x1080_>2000,20,0,0</NormPos_3840x1080_><NormPos>5,6,0,0</NormPos>",
         FullHd, Rect{5, 6, 387, 273}},
        {"non-number keeps current top", "<NormPos>100 x</NormPos>", FullHd, Rect{100, 323, 482, 590}},
        {"other density", "<PixelsPerInch>120</PixelsPerInch><NormPos>100,200,0,0</NormPos>", FullHd, std::nullopt},
        {"same density", "<PixelsPerInch>96</PixelsPerInch><NormPos>100,200,0,0</NormPos>", FullHd,
         Rect{100, 200, 482, 467}},
        {"off all screens", "<NormPos>-500,200,0,0</NormPos>", FullHd, std::nullopt},
        {"bottom right off", "<NormPos>1800,200,0,0</NormPos>", FullHd, std::nullopt},
        {"across two screens", "<NormPos>1800,200,0,0</NormPos>", twoScreens, Rect{1800, 200, 2182, 467}},
        {"no position", "<Flags>2</Flags>", FullHd, std::nullopt},
        {"empty position", "<NormPos></NormPos>", FullHd, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stored file(c.entries);
        FormState fields;
        FormStateControls controls(fields);
        const ApplyResult result = FormStorage(file.storage, "").Apply(controls, Design, c.screens);
        // Presence must agree before the placement is read below, since dereferencing an empty
        // optional is undefined.
        ASSERT_EQ(result.Placement.has_value(), c.placed.has_value());
        if (!c.placed) continue;
        const Rect& r = result.Placement->NormalPosition;
        // Comparing arrays lets one failure print all four edges.
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array{c.placed->left, c.placed->top, c.placed->right, c.placed->bottom}));
    }
}

TEST(FormStorage, MinimisedPositionComesFromTheFileAndTheMaximisedOneStaysCurrent) {
    // The part that is no number becomes 0 here, not the current -1, whereas in NormPos such a
    // part keeps the current value. The trailing 5,6 are ignored.
    Stored file("<Flags>2</Flags><MinMaxPos>-32000, x ,5,6</MinMaxPos><NormPos>1,2,3,4</NormPos>");
    FormState fields;
    FormStateControls controls(fields);
    WindowPlacement current = Design;
    // These differ from the design's -1,-1 and the file's 5,6, so the result shows which source
    // was used.
    current.MaxPosition = {7, 8};
    const ApplyResult result = FormStorage(file.storage, "").Apply(controls, current, FullHd);
    ASSERT_TRUE(result.Placement);
    EXPECT_EQ(result.Placement->Flags, 2);
    EXPECT_EQ(result.Placement->MinPosition.x, -32000);
    EXPECT_EQ(result.Placement->MinPosition.y, 0);
    EXPECT_EQ(result.Placement->MaxPosition.x, 7);
    EXPECT_EQ(result.Placement->MaxPosition.y, 8);
}

// Controls whose namespace field refuses every text.
class StubbornNamespace : public FormStateControls {
public:
    using FormStateControls::FormStateControls;
    // Throws for one control and forwards the rest to the base class, so Apply has to contain the
    // exception itself for the other fields to be filled.
    void SetText(Control control, const std::string& text) override {
        if (control == Control::ed_NameSpace) throw std::runtime_error("refused");
        FormStateControls::SetText(control, text);
    }
};

TEST(FormStorage, OneControlThatFailsDoesNotStopTheOthers) {
    Stored file("<JvFilenameEdit_XML_Text>a.xml</JvFilenameEdit_XML_Text><ed_NameSpace_Text>ns</ed_NameSpace_Text>"
                "<fn_ShematXSD_Text>s.xsd</fn_ShematXSD_Text><chb_noDek_Checked>YES</chb_noDek_Checked>");
    FormState fields;
    // A value set beforehand shows that the failed control is left as it was, not cleared.
    fields.ed_NameSpace = "before";
    StubbornNamespace controls(fields);
    FormStorage(file.storage, "").Apply(controls, Design, FullHd);
    EXPECT_EQ(fields.JvFilenameEdit_XML, "a.xml");
    EXPECT_EQ(fields.ed_NameSpace, "before");
    EXPECT_EQ(fields.fn_ShematXSD, "s.xsd");
    EXPECT_TRUE(fields.chb_noDek);
}

TEST(FormStorage, AppliesOnceAndStoresOnce) {
    Stored file("<ed_NameSpace_Text>stored</ed_NameSpace_Text>");
    FormState fields;
    FormStateControls controls(fields);
    FormStorage form(file.storage, "");
    EXPECT_TRUE(form.Apply(controls, Design, FullHd).Applied);
    // Stands for user input made after loading; a second Apply must not overwrite it with the
    // stored text.
    fields.ed_NameSpace = "typed";
    EXPECT_FALSE(form.Apply(controls, Design, FullHd).Applied);
    EXPECT_EQ(fields.ed_NameSpace, "typed");

    EXPECT_TRUE(form.Store(controls, Design, FullHd));
    fields.ed_NameSpace = "after close";
    // The refused second Store leaves the document alone, so the entry still reads "typed".
    EXPECT_FALSE(form.Store(controls, Design, FullHd));
    EXPECT_EQ(file.Text("ed_NameSpace_Text"), "typed");
}

TEST(FormStorage, ZvIsScrambledAndTurnedBackExactly) {
    // The last value needs its explicit length of 3, because it begins with a NUL byte at which a
    // plain C string would end.
    for (const std::string& value : {std::string(), std::string("zvMirat (c) Łódź 2026 <&>"), std::string("\0\xFF\x01", 3)}) {
        SCOPED_TRACE(value);
        const std::string scrambled = Scramble(value);
        EXPECT_EQ(scrambled.find("zvMirat"), std::string::npos);
        EXPECT_EQ(Unscramble(scrambled), value);
    }
    EXPECT_FALSE(Unscramble("XYZ"));
    // Text scrambled with the default second argument does not come back under a different one;
    // the check passes whether the result is empty or other text.
    EXPECT_NE(Unscramble(Scramble("abc"), "Another"), "abc");

    // A damaged ZV entry leaves the design value.
    Stored file("<ZV>not scrambled</ZV>");
    FormState fields;
    FormStateControls controls(fields);
    FormStorage form(file.storage, "design");
    form.Apply(controls, Design, FullHd);
    EXPECT_EQ(form.ZV, "design");
}

}  // namespace
}  // namespace zv::settings
