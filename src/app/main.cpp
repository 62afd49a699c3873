#include "Application.h"
#include "DefaultMethods.h"
#include "Form_Kartelo.h"

int main(int, char** argv) {
    zv::app::Application application(argv[0]);
    zv::TForm_Kartelo Form_Kartelo(zv::DefaultMethods());
    Form_Kartelo.show();
    return zv::app::Application::exec();
}
