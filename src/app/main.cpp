#include "Application.h"
#include "DefaultMethods.h"
#include "Form_Kartelo.h"
#include "WindowSettings.h"

int main(int, char** argv) {
    zv::app::Application application(argv[0]);
    zv::TForm_Kartelo Form_Kartelo(zv::DefaultMethods());
    // Destroyed before the window: stores what the close did not, then writes the file.
    zv::app::WindowSettings settings(Form_Kartelo, zv::app::ProgramSettingsFile());
    if (!settings.Usable()) return 1;
    Form_Kartelo.show();
    return zv::app::Application::exec();
}
