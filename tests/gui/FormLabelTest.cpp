#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

#include "FileNameEdit.h"
#include "FormLabel.h"
#include "Form_Kartelo.h"
#include "ModalAnswer.h"
#include "WindowRun.h"

namespace zv {
namespace {

// The verdict comes with the document's form named beside "NameSpace",
// already when the message box is up.
TEST(FormLabel, NamesTheFormOfTheDocumentTheRunRead) {
    QString shownWithVerdict;
    MethodTable methods;
    TForm_Kartelo* window = nullptr;
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        if (!form.PrepareDocument()) return false;
        form.RestoreIdle();
        test::OnWindowThread(*window, [&] { shownWithVerdict = window->l_Formularz->toolTip(); });
        form.View.MessageBox("Plik XML jest zgodny ze schematem XSD.", "IXMLDOM", MB_NOICON);
        return true;
    };
    TForm_Kartelo w{methods};
    window = &w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    test::MessageBoxAnswerer user(Qt::Key_Escape);

    w.JvFilenameEdit_XML->setText(QStringLiteral(ZV_TEST_DATA "/forms/jpk_v7m3_head.xml"));
    test::PressAndWait(w);
    EXPECT_EQ(shownWithVerdict, QStringLiteral("Formularz: JPK_V7M (3), wzór z 2025-12-19"));
    EXPECT_EQ(w.l_Formularz->text(), shownWithVerdict);  // it fits

    // A document whose load fails names no form.
    w.JvFilenameEdit_XML->setText(QStringLiteral(ZV_TEST_DATA "/forms/no-such-file.xml"));
    test::PressAndWait(w);
    EXPECT_EQ(w.l_Formularz->text(), QString());
}

}  // namespace
}  // namespace zv
