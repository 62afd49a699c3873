/*
 * Checks the main window against tables of design rectangles, and also its opening state, the room
 * for its captions, the tab order, the radio button group and the wait cursor. `FixedControls` and
 * `Labels` build the tables from a live window, and the opening and resizing tests compare the
 * widgets with them. Each test makes its own window with an empty MethodTable, as none of them
 * starts a validation. Tests that follow the focus first activate the window, since keyboard focus
 * goes to an active window's widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "QtPrinters.h"
#include "Shown.h"
#include "CreditLine.h"
#include "FileNameEdit.h"
#include "Form_Kartelo.h"
#include "WindowFont.h"

namespace zv {
namespace {

using test::Shown;

// `design` is in the coordinates of `parent`, so a control on Panel1 counts from the panel's
// corner and not from the client area's. The pointers belong to the window, which has to outlive
// the table.
struct Placed {
    const char* name;
    QWidget* widget;
    QWidget* parent;
    QRect design;
};

// Place and size of these are both fixed. The rows on Panel1 must stay within its 346 pixels:
// chb_noDek starts at 233 and is 110 wide, so it ends at 343.
std::vector<Placed> FixedControls(TForm_Kartelo& w) {
    return {
        {"l_zvmirat", w.l_zvmirat, w.Client, {198, 0, 144, 15}},
        {"b_Walidatuj", w.b_Walidatuj, w.Client, {8, 191, 354, 33}},
        {"fn_ShematXSD", w.fn_ShematXSD, w.Client, {0, 96, 370, 21}},
        {"JvFilenameEdit_XML", w.JvFilenameEdit_XML, w.Client, {0, 18, 369, 21}},
        {"ed_NameSpace", w.ed_NameSpace, w.Client, {0, 53, 345, 21}},
        {"cbh_GetFromXML", w.cbh_GetFromXML, w.Client, {8, 125, 254, 17}},
        {"Panel1", w.Panel1, w.Client, {11, 144, 346, 41}},
        {"xsd_2", w.xsd_2, w.Panel1, {11, 22, 69, 17}},
        {"xsd_1", w.xsd_1, w.Panel1, {85, 22, 66, 17}},
        {"chb_noDek", w.chb_noDek, w.Panel1, {233, 1, 110, 17}},
        {"xsd_3", w.xsd_3, w.Panel1, {156, 22, 71, 18}},
    };
}

// Labels size themselves to their captions: only their place and height are fixed.
std::vector<Placed> Labels(TForm_Kartelo& w) {
    return {
        {"Label1", w.Label1, w.Client, {0, 80, 67, 13}},
        {"Label2", w.Label2, w.Client, {0, 2, 42, 13}},
        {"ed_NameSpace label", w.ed_NameSpace_Label, w.Client, {0, 37, 59, 13}},
        {"Label3", w.Label3, w.Panel1, {8, 3, 79, 13}},
    };
}

// The window's size follows from the client area with a 6-pixel margin all round: 370 + 12 = 382
// and 231 + 12 = 243. The place is that of the frame, while `size()` leaves the frame out.
TEST(MainWindow, OpensInItsDesignStateAndPlace) {
    TForm_Kartelo w{MethodTable{}};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    EXPECT_EQ(w.windowTitle(), QStringLiteral("zvKartelo (0.7)"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("zvSondrex"));
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(436, 323));
    EXPECT_EQ(w.size(), QSize(382, 243));
    EXPECT_EQ(w.Client->geometry(), QRect(6, 6, 370, 231));

    for (const Placed& p : FixedControls(w)) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->geometry(), p.design);
    }
    for (const Placed& p : Labels(w)) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->pos(), p.design.topLeft());
        EXPECT_EQ(p.widget->height(), p.design.height());
    }

    // Captions go through `Shown` because their text may hold an ampersand for the Alt letter; the
    // credit line is compared as it is.
    EXPECT_EQ(Shown(w.Label1->text()), QStringLiteral("Schemat XSD"));
    EXPECT_EQ(Shown(w.Label2->text()), QStringLiteral("Plik XML"));
    EXPECT_EQ(Shown(w.ed_NameSpace_Label->text()), QStringLiteral("NameSpace"));
    EXPECT_EQ(Shown(w.Label3->text()), QStringLiteral("Metoda walidacji"));
    EXPECT_EQ(w.l_zvmirat->text(), QString::fromUtf8(CreditLine));
    EXPECT_TRUE(w.l_zvmirat->alignment() & Qt::AlignRight);
    EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
    EXPECT_TRUE(w.b_Walidatuj->isEnabled());
    EXPECT_EQ(Shown(w.cbh_GetFromXML->text()), QStringLiteral("Pobierz NameSpace i Schemat XSD z pliku XML"));
    EXPECT_EQ(Shown(w.chb_noDek->text()), QStringLiteral("inny niż deklaracje"));
    EXPECT_EQ(Shown(w.xsd_1->text()), QStringLiteral("MSXML6"));
    EXPECT_EQ(Shown(w.xsd_2->text()), QStringLiteral("IXMLDOM"));
    EXPECT_EQ(Shown(w.xsd_3->text()), QStringLiteral("Validate.dll"));

    EXPECT_TRUE(w.JvFilenameEdit_XML->text().isEmpty());
    EXPECT_TRUE(w.ed_NameSpace->text().isEmpty());
    EXPECT_TRUE(w.fn_ShematXSD->text().isEmpty());
    EXPECT_TRUE(w.cbh_GetFromXML->isChecked());
    EXPECT_FALSE(w.chb_noDek->isChecked());
    EXPECT_FALSE(w.xsd_1->isChecked());
    EXPECT_TRUE(w.xsd_2->isChecked());
    EXPECT_FALSE(w.xsd_3->isChecked());

    // Both file name edits carry a 21-pixel browse button inside their right
    // end, with the XML filter on the first.
    for (widgets::FileNameEdit* edit : {w.JvFilenameEdit_XML, w.fn_ShematXSD}) {
        // The button's rectangle is in the edit's own coordinates. `right()` of a QRect is the
        // last column inside it, so in the 369-pixel edit it has to lie between 365 and 368.
        const QRect button = edit->BrowseButton()->geometry();
        EXPECT_EQ(button.width(), 21);
        EXPECT_TRUE(edit->rect().contains(button));
        EXPECT_GE(button.right(), edit->width() - 4);
    }
    EXPECT_EQ(w.JvFilenameEdit_XML->Filter(), QStringLiteral("Pliki XML|*.XML|Wszystkie (*.*)|*.*"));
    EXPECT_EQ(w.fn_ShematXSD->Filter(), QStringLiteral("All files (*.*)|*.*"));

    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(QApplication::focusWidget(), w.JvFilenameEdit_XML);
}

// The design sizes were made for an 11-pixel "MS Sans Serif"; with the face
// this machine has, no caption may be cut off.
TEST(MainWindow, EveryCaptionFitsItsControl) {
    TForm_Kartelo w{MethodTable{}};
    const QFont expected = app::WindowFont();
    EXPECT_EQ(expected.pixelSize(), 11);
    EXPECT_EQ(w.b_Walidatuj->font(), expected);

    for (QLabel* label : {w.Label1, w.Label2, w.ed_NameSpace_Label, w.Label3, w.l_zvmirat}) {
        SCOPED_TRACE(Shown(label->text()).toStdString());
        EXPECT_EQ(label->font(), expected);
        // Measured without the ampersand, which takes no room on screen. For labels the line
        // height counts too, as their height is fixed.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(Shown(label->text())), label->width());
        EXPECT_LE(label->fontMetrics().height(), label->height());
    }
    QStyle* style = w.style();
    // Room the style takes for the box or circle and the gap after it, before the caption begins.
    // It depends on the style in use, so it is asked for and not written down as a number.
    const int checkRoom = style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const int radioRoom =
        style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    const struct {
        QAbstractButton* button;
        int indicator;
    } buttons[] = {{w.cbh_GetFromXML, checkRoom}, {w.chb_noDek, checkRoom}, {w.xsd_1, radioRoom},
                   {w.xsd_2, radioRoom},          {w.xsd_3, radioRoom},     {w.b_Walidatuj, 0}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button->text().toStdString());
        EXPECT_EQ(b.button->font(), expected);
        EXPECT_LE(b.indicator + b.button->fontMetrics().horizontalAdvance(Shown(b.button->text())), b.button->width());
    }
}

TEST(MainWindow, ResizingWidensOnlyTheRightAnchoredControlsDownToASizeThatKeepsEveryControlWhole) {
    TForm_Kartelo w{MethodTable{}};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const std::vector<Placed> controls = FixedControls(w);
    // These three keep their distance to the right edge; the other controls keep their design
    // rectangle.
    const auto anchoredRight = [&](const QWidget* widget) {
        return widget == w.b_Walidatuj || widget == w.fn_ShematXSD || widget == w.JvFilenameEdit_XML;
    };

    // Window sizes inside the frame; the smallest client area is 357 x 224,
    // the panel's right edge and the Validate button's bottom edge.
    const struct {
        const char* name;
        QSize requested;
        QSize expected;
    } cases[] = {
        {"wider and taller", {482, 343}, {482, 343}},
        {"narrower and lower", {372, 238}, {372, 238}},
        {"below the minimum", {100, 50}, {369, 236}},
    };
    // The sizes are applied to one window in turn, yet each expectation starts from the design, so
    // an error that adds up over several resizes shows too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.resize(c.requested);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.size(), c.expected);
        // Difference to the design's client width of 370. At 482 the client area is 470 wide,
        // `grow` is 100 and b_Walidatuj goes from 354 to 454; at the minimum of 369 it is 357
        // wide, `grow` is -13 and the button shrinks to 341.
        const int grow = w.Client->width() - 370;
        EXPECT_EQ(w.Client->geometry(), QRect(6, 6, w.width() - 12, w.height() - 12));
        for (const Placed& p : controls) {
            SCOPED_TRACE(p.name);
            QRect expected = p.design;
            if (anchoredRight(p.widget)) expected.setWidth(p.design.width() + grow);
            EXPECT_EQ(p.widget->geometry(), expected);
            EXPECT_TRUE(p.parent->rect().contains(p.widget->geometry()));
            // Mapped into the client area because a control on Panel1 may fit the panel while the
            // panel itself sticks out.
            EXPECT_TRUE(w.Client->rect().contains(QRect(p.widget->mapTo(w.Client, QPoint(0, 0)), p.widget->size())));
        }
    }
}

// Goes to whichever widget has the focus now, so the window has to be active and some widget
// focused beforehand.
void PressTab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

// Top to bottom, left to right, the folder buttons included.
TEST(MainWindow, TabVisitsTheControlsInScreenOrderWithOnlyTheCheckedRadioButtonAsStop) {
    // Each order begins with the stop after JvFilenameEdit_XML and ends there again, which checks
    // that Tab wraps round. The two cases differ in one entry, the checked radio button; the
    // unchecked ones must not turn up.
    TForm_Kartelo w{MethodTable{}};
    QWidget* const xmlButton = w.JvFilenameEdit_XML->BrowseButton();
    QWidget* const schemaButton = w.fn_ShematXSD->BrowseButton();
    const struct {
        const char* name;
        QRadioButton* checked;
        std::vector<QWidget*> order;
    } cases[] = {
        {"IXMLDOM checked", w.xsd_2,
         {xmlButton, w.ed_NameSpace, w.fn_ShematXSD, schemaButton, w.cbh_GetFromXML, w.chb_noDek, w.xsd_2,
          w.chb_Kontrola, w.b_Walidatuj, w.JvFilenameEdit_XML}},
        {"Validate.dll checked", w.xsd_3,
         {xmlButton, w.ed_NameSpace, w.fn_ShematXSD, schemaButton, w.cbh_GetFromXML, w.chb_noDek, w.xsd_3,
          w.chb_Kontrola, w.b_Walidatuj, w.JvFilenameEdit_XML}},
    };
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.checked->setChecked(true);
        w.JvFilenameEdit_XML->setFocus();
        for (QWidget* next : c.order) {
            PressTab();
            // The next Tab goes on from the widget that really has the focus, so one wrong stop
            // can make the following ones fail as well.
            EXPECT_EQ(QApplication::focusWidget(), next) << "got " << QApplication::focusWidget()->metaObject()->className();
        }
    }
}

TEST(MainWindow, RadioButtonsFormOneGroupAndTheNoDeclarationBoxStaysApart) {
    TForm_Kartelo w{MethodTable{}};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Ticked before the radio buttons are clicked, so a group that wrongly took it in would untick
    // it; it shares Panel1 with them.
    QTest::mouseClick(w.chb_noDek, Qt::LeftButton);
    ASSERT_TRUE(w.chb_noDek->isChecked());

    const struct {
        QRadioButton* clicked;
        bool xsd_1, xsd_2, xsd_3;
    } steps[] = {{w.xsd_1, true, false, false}, {w.xsd_3, false, false, true}, {w.xsd_2, false, true, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.clicked->text().toStdString());
        QTest::mouseClick(s.clicked, Qt::LeftButton);
        EXPECT_EQ(w.xsd_1->isChecked(), s.xsd_1);
        EXPECT_EQ(w.xsd_2->isChecked(), s.xsd_2);
        EXPECT_EQ(w.xsd_3->isChecked(), s.xsd_3);
        EXPECT_TRUE(w.chb_noDek->isChecked());
    }
    QTest::mouseClick(w.chb_noDek, Qt::LeftButton);
    EXPECT_FALSE(w.chb_noDek->isChecked());
    EXPECT_TRUE(w.xsd_2->isChecked());

    // The arrow keys still move within the group, though only the checked
    // radio button is a tab stop.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.xsd_2->setFocus();
    // xsd_1 is the right neighbour: xsd_2 stands at 11 on the panel, xsd_1 at 85 and xsd_3 at 156.
    // The arrow has to move both the focus and the check mark.
    QTest::keyClick(w.xsd_2, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), w.xsd_1);
    EXPECT_TRUE(w.xsd_1->isChecked());
    EXPECT_FALSE(w.xsd_2->isChecked());
}

TEST(MainWindow, WaitCursorShowsOnlyOverTheWindowAndItsLabels) {
    TForm_Kartelo w{MethodTable{}};
    // A Qt widget without a cursor of its own takes its parent's, so the window's hourglass would
    // spread to every control that has none set.
    w.SetCursor(CR_HOURGLASS);
    EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
    for (QWidget* label : {static_cast<QWidget*>(w.Label1), static_cast<QWidget*>(w.Label2),
                           static_cast<QWidget*>(w.ed_NameSpace_Label), static_cast<QWidget*>(w.l_zvmirat)})
        EXPECT_EQ(label->cursor().shape(), Qt::WaitCursor);
    for (QWidget* edit : {static_cast<QWidget*>(w.JvFilenameEdit_XML), static_cast<QWidget*>(w.ed_NameSpace),
                          static_cast<QWidget*>(w.fn_ShematXSD)})
        EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
    // Label3 is listed here and not with the labels above: it sits on Panel1, which keeps the
    // arrow too.
    for (QWidget* control :
         {static_cast<QWidget*>(w.b_Walidatuj), static_cast<QWidget*>(w.cbh_GetFromXML),
          static_cast<QWidget*>(w.Panel1), static_cast<QWidget*>(w.Label3), static_cast<QWidget*>(w.xsd_1),
          static_cast<QWidget*>(w.xsd_2), static_cast<QWidget*>(w.xsd_3), static_cast<QWidget*>(w.chb_noDek),
          static_cast<QWidget*>(w.JvFilenameEdit_XML->BrowseButton())})
        EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << control->metaObject()->className();

    w.SetCursor(CR_DEFAULT);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w.Label1->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace zv
