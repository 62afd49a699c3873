#pragma once
#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

namespace zv {

class TForm_Kartelo;

namespace app {

// The settings file of the program: "ustawienia.xml" in the folder of the
// running executable, whatever the working folder is, where it is or can be
// made; else in the user's own settings folder (see ChooseSettingsLocation).
std::filesystem::path ProgramSettingsFile();
// Where a rewrite in place of that file keeps its spare copy.
std::filesystem::path ProgramSettingsSpareFolder();

// The window's two settings components, the XML settings file storage and the
// form storage, bound to the window's life:
// - created with the window: reads the file into memory;
// - the window's first show: applies the stored place and control values
//   before the window becomes visible;
// - the window's close: stores the current place and values (once);
// - destroyed (before the window): stores them if the close did not, then
//   writes the file.
class WindowSettings : public QObject {
public:
    // Reads `file` for `window`. When the file exists but cannot be read or
    // parsed, shows a message box that names the file and the error; the
    // start should then end (see Usable) and the file is left as it is.
    // `spareFolder`: see AppXmlFileStorage.
    WindowSettings(TForm_Kartelo& window, const std::filesystem::path& file,
                   const std::filesystem::path& spareFolder = {});
    ~WindowSettings() override;

    // False when the file could not be read: the window must not be shown.
    bool Usable() const;

    // The current value of the stored value ZV.
    std::string ZV() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    void Store();

    struct Components;
    TForm_Kartelo& window_;
    std::unique_ptr<Components> components_;
};

}  // namespace app
}  // namespace zv
