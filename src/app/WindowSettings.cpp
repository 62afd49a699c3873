#include "WindowSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMargins>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "AppXmlFileStorage.h"
#include "SettingsLocation.h"
#include "CreditLine.h"
#include "ErrorListWindow.h"
#include "FileNameEdit.h"
#include "FormStorage.h"
#include "FormView.h"
#include "Form_Kartelo.h"
#include "MessageDialogs.h"

namespace zv::app {
namespace {

// How the settings file's window placement maps onto Qt's geometry.
//
// - NormPos (the normal rectangle) is the window's outer rectangle, frame
//   included, in the desktop's pixels (Qt's device-independent pixels): its
//   top-left is the frame's top-left, as QWidget::pos() and move() give it
//   for a window; its size is the frame's. For a maximised or minimised
//   window it is the rectangle it restores to: normalGeometry() widened by
//   the frame it had in the normal state (a window manager may draw a
//   maximised window with less of a frame, or none).
// - Only the place is applied: the window is moved so its frame's top-left
//   lands on the stored left and top; it keeps its size and its state (the
//   state is never stored). The place is applied at the first show, before
//   the window is mapped, when a window manager has not yet told the
//   frame's size: QWidget::move() would then take the frame's place for the
//   client area's, and every run would open the window a title bar higher
//   and a border further left. The native window is therefore given the
//   frame's place (QWindow::setFramePosition), which the window system
//   honours for the frame itself.
// - Flags: 2 ("restore to maximised") when the window is minimised from a
//   maximised state, else 0. Read back, it has no effect, since the state
//   is not restored.
// - MinMaxPos: Qt has no place for a minimised window's icon nor a maximised
//   position of its own, so both are written as -1,-1 (the window system's
//   default); read back, they have no effect.
// - PixelsPerInch: the primary screen's logical density, rounded.
// - The monitors are the screens' rectangles; the desktop is their union.
constexpr int RestoreToMaximized = 2;

settings::Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

settings::ScreenSetup CurrentScreens() {
    settings::ScreenSetup screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.PixelsPerInch = static_cast<int>(std::lround(primary->logicalDotsPerInch()));
    for (const QScreen* screen : QGuiApplication::screens()) screens.Monitors.push_back(ToRect(screen->geometry()));
    return screens;
}

bool IsRestored(const QWidget& window) {
    return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The frame's width on each side, as far as the window system has told it.
QMargins FrameOf(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// `normalFrame`: the frame the window had when last seen in the normal
// state, if it was.
settings::WindowPlacement CurrentPlacement(const QWidget& window, const std::optional<QMargins>& normalFrame) {
    settings::WindowPlacement placement;
    const Qt::WindowStates state = window.windowState();
    if ((state & Qt::WindowMinimized) && (state & Qt::WindowMaximized)) placement.Flags = RestoreToMaximized;
    const bool restored = IsRestored(window);
    const QRect normal = restored || window.normalGeometry().isEmpty() ? window.geometry() : window.normalGeometry();
    const QMargins frame = restored || !normalFrame ? FrameOf(window) : *normalFrame;
    placement.NormalPosition = ToRect(normal.marginsAdded(frame));
    return placement;
}

// The eight stored control values, read from and set on the window's widgets.
class WindowControls : public settings::FormControls {
public:
    explicit WindowControls(TForm_Kartelo& window) : w_(window) {}

    std::string Text(settings::Control control) const override {
        if (control == settings::Control::ErrorList_Size) {
            const QSize size = RememberedSize();
            return std::to_string(size.width()) + "," + std::to_string(size.height());
        }
        return Edit(control)->text().toStdString();
    }

    void SetText(settings::Control control, const std::string& text) override {
        if (control == settings::Control::ErrorList_Size) {
            // "width,height"; anything else, or a size no screen holds, keeps the default.
            int width = 0, height = 0;
            char comma = 0;
            std::istringstream in(text);
            if (in >> width >> comma >> height && comma == ',' && width >= 200 && height >= 120 && width <= 20000 &&
                height <= 20000)
                RememberedSize() = QSize(width, height);
            return;
        }
        QLineEdit* edit = Edit(control);
        const QString value = QString::fromStdString(text);
        // An edit takes at most its maximum length and cuts the rest without
        // a word; a stored value is kept whole.
        if (value.size() > edit->maxLength()) edit->setMaxLength(static_cast<int>(value.size()));
        edit->setText(value);
    }

    bool Checked(settings::Control control) const override { return Button(control)->isChecked(); }

    void SetChecked(settings::Control control, bool checked) override {
        QAbstractButton* button = Button(control);
        // An exclusive radio button cannot be unchecked by itself; unchecking
        // one must change only that one, so the group lets go for a moment.
        const bool exclusive = button->autoExclusive();
        if (!checked && exclusive) button->setAutoExclusive(false);
        button->setChecked(checked);
        if (!checked && exclusive) button->setAutoExclusive(true);
    }

private:
    QLineEdit* Edit(settings::Control control) const {
        switch (control) {
        case settings::Control::JvFilenameEdit_XML: return w_.JvFilenameEdit_XML;
        case settings::Control::ed_NameSpace: return w_.ed_NameSpace;
        case settings::Control::fn_ShematXSD: return w_.fn_ShematXSD;
        default: throw std::logic_error("not a text control");
        }
    }

    QAbstractButton* Button(settings::Control control) const {
        switch (control) {
        case settings::Control::cbh_GetFromXML: return w_.cbh_GetFromXML;
        case settings::Control::chb_noDek: return w_.chb_noDek;
        case settings::Control::chb_Kontrola: return w_.chb_Kontrola;
        case settings::Control::xsd_1: return w_.xsd_1;
        case settings::Control::xsd_2: return w_.xsd_2;
        case settings::Control::xsd_3: return w_.xsd_3;
        default: throw std::logic_error("not a checkable control");
        }
    }

    TForm_Kartelo& w_;
};

}  // namespace

struct WindowSettings::Components {
    Components(const std::filesystem::path& file, const std::filesystem::path& spareFolder)
        : JvAppXMLFileStorage1(file, spareFolder), JvFormStorage(JvAppXMLFileStorage1, CreditLine) {}

    settings::AppXmlFileStorage JvAppXMLFileStorage1;
    settings::FormStorage JvFormStorage;
    bool usable = true;
    std::optional<QMargins> normalFrame;
};

namespace {

settings::SettingsLocation ProgramSettingsLocation() {
    const QString folder = QCoreApplication::applicationDirPath();
#ifdef _WIN32
    const std::filesystem::path programFolder = folder.toStdWString();
#else
    const std::filesystem::path programFolder = QFile::encodeName(folder).toStdString();
#endif
    return settings::ChooseSettingsLocation(programFolder, settings::UserSettingsFolder());
}

}  // namespace

std::filesystem::path ProgramSettingsFile() { return ProgramSettingsLocation().File; }

std::filesystem::path ProgramSettingsSpareFolder() { return ProgramSettingsLocation().SpareFolder; }

WindowSettings::WindowSettings(TForm_Kartelo& window, const std::filesystem::path& file,
                               const std::filesystem::path& spareFolder)
    : window_(window), components_(std::make_unique<Components>(file, spareFolder)) {
    const settings::LoadResult loaded = components_->JvAppXMLFileStorage1.Load();
    components_->usable = loaded.Usable();
    if (!components_->usable) {
        ShowMessageBox(DialogOwner(nullptr), settings::LoadFailureText(file, loaded), ApplicationTitle,
                       MB_ICONERROR);
        return;
    }
    window_.installEventFilter(this);
}

WindowSettings::~WindowSettings() {
    if (!components_->usable) return;
    window_.removeEventFilter(this);
    Store();
    // A folder or disk that refuses the file loses this run's settings, quietly.
    components_->JvAppXMLFileStorage1.Save();
}

bool WindowSettings::Usable() const { return components_->usable; }

std::string WindowSettings::ZV() const { return components_->JvFormStorage.ZV; }

bool WindowSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        // The show event comes before the window is mapped, so the stored
        // place is taken before anything appears.
        if (event->type() == QEvent::Show && !components_->JvFormStorage.HasApplied()) Apply();
        if (event->type() == QEvent::Close) Store();
        // The frame of the normal state, for when the window is closed
        // maximised or minimised.
        if (IsRestored(window_) && window_.isVisible() &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::WindowStateChange || event->type() == QEvent::Expose))
            components_->normalFrame = FrameOf(window_);
    }
    return QObject::eventFilter(watched, event);
}

void WindowSettings::Apply() {
    WindowControls controls(window_);
    const settings::ApplyResult result =
        components_->JvFormStorage.Apply(controls, CurrentPlacement(window_, components_->normalFrame), CurrentScreens());
    if (result.Placement) {
        const QPoint frame(result.Placement->NormalPosition.left, result.Placement->NormalPosition.top);
        // The widget's own idea of its place first, so that showing it does
        // not put the native window back; then the frame's place.
        window_.move(frame);
        if (QWindow* handle = window_.windowHandle()) handle->setFramePosition(frame);
    }
    window_.ReadFields();
}

void WindowSettings::Store() {
    if (components_->JvFormStorage.HasStored()) return;
    WindowControls controls(window_);
    components_->JvFormStorage.Store(controls, CurrentPlacement(window_, components_->normalFrame), CurrentScreens());
}

}  // namespace zv::app
