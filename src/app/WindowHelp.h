#pragma once
#include <QString>

class QWidget;

namespace zv {

class TForm_Kartelo;

namespace app {

// The program's version ("0.7").
QString ProgramVersion();

// What "O programie" says: the program, its version and the licences of the
// libraries it is built on.
QString AboutText();

// Shows "O programie" as a modal box owned by `owner`.
void ShowAbout(QWidget* owner);

// Help that leaves the window's layout as it is: tool tips for the methods
// and check boxes, and "O programie" on F1 or a click on the credit label.
void AddWindowHelp(TForm_Kartelo& window);

}  // namespace app
}  // namespace zv
