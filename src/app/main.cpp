#include "Application.h"
#include "DefaultMethods.h"
#include "Form_Kartelo.h"
#include "WindowSettings.h"

#include <QString>

#include <string>
#include <vector>

#include "files/ProgramArguments.h"
#include "platform/Heap.h"

int main(int argc, char** argv) {
    // Before anything reaches libxml2.
    zv::platform::heap::UseForLibxml();
    zv::app::Application application(argv[0]);
    zv::TForm_Kartelo Form_Kartelo(zv::DefaultMethods());
    // Destroyed before the window: stores what the close did not, then writes the file.
    zv::app::WindowSettings settings(Form_Kartelo, zv::app::ProgramSettingsFile(),
                                     zv::app::ProgramSettingsSpareFolder());
    if (!settings.Usable()) return 1;
    Form_Kartelo.show();  // applies the remembered file names and options
    // A file given by the file manager's "Open with" goes over the remembered one.
    const std::vector<std::string> arguments = zv::files::ProgramArguments(argc, argv);
    if (!arguments.empty()) Form_Kartelo.OpenXmlFile(QString::fromStdString(arguments.front()));
    return zv::app::Application::exec();
}
