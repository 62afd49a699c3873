#include "Form_Kartelo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include <algorithm>
#include <iterator>
#include <utility>

#include "Application.h"
#include "CreditLine.h"
#include "FileNameEdit.h"
#include "MessageDialogs.h"
#include "WindowFont.h"

namespace zv {
namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

void SetTextIfChanged(QLineEdit* edit, const std::string& text) {
    const QString shown = Utf8(text);
    if (edit->text() != shown) edit->setText(shown);
}

template <typename Widget>
Widget* Place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label sizes itself to its caption, keeping its place and height.
QLabel* AutoSize(QLabel* label) {
    label->resize(label->sizeHint().width(), label->height());
    return label;
}

}  // namespace

TForm_Kartelo::TForm_Kartelo(MethodTable methods, QWidget* parent)
    : QWidget(parent), request_(fields_, *this, std::move(methods)) {
    CreateControls();
    FormCreate();
}

TForm_Kartelo::~TForm_Kartelo() = default;

void TForm_Kartelo::CreateControls() {
    setWindowTitle(QStringLiteral("zvKartelo (0.7)"));
    setFont(app::WindowFont());
    resize(DesignClientWidth + 2 * BorderWidth, DesignClientHeight + 2 * BorderWidth);
    move(DesignLeft, DesignTop);

    Client = Place(new QWidget(this), BorderWidth, BorderWidth, DesignClientWidth, DesignClientHeight);

    Label1 = AutoSize(Place(new QLabel(QStringLiteral("Schemat XSD"), Client), 0, 80, 67, 13));
    Label2 = AutoSize(Place(new QLabel(QStringLiteral("Plik XML"), Client), 0, 2, 42, 13));
    l_zvmirat = Place(new QLabel(Client), 198, 0, 144, 15);
    l_zvmirat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    b_Walidatuj = Place(new QPushButton(QStringLiteral("Walidatuj"), Client), 8, 191, 354, 33);
    b_Walidatuj->setFont(app::WindowFont());  // the button's own font
    b_Walidatuj->setCursor(Qt::ArrowCursor);
    b_Walidatuj->setAutoDefault(true);  // Enter presses it while it has the focus, as Space does
    connect(b_Walidatuj, &QPushButton::clicked, this, [this] { b_WalidatujClick(); });

    fn_ShematXSD = Place(new widgets::FileNameEdit(Client), 0, 96, 370, 21);
    fn_ShematXSD->SetFilter(QStringLiteral("All files (*.*)|*.*"));

    JvFilenameEdit_XML = Place(new widgets::FileNameEdit(Client), 0, 18, 369, 21);
    JvFilenameEdit_XML->SetFilter(QStringLiteral("Pliki XML|*.XML|Wszystkie (*.*)|*.*"));

    ed_NameSpace = Place(new QLineEdit(Client), 0, 53, 345, 21);
    ed_NameSpace_Label = AutoSize(Place(new QLabel(QStringLiteral("NameSpace"), Client), 0, 37, 59, 13));
    ed_NameSpace_Label->setBuddy(ed_NameSpace);

    cbh_GetFromXML =
        Place(new QCheckBox(QStringLiteral("Pobierz NameSpace i Schemat XSD z pliku XML"), Client), 8, 125, 254, 17);
    cbh_GetFromXML->setChecked(true);
    cbh_GetFromXML->setCursor(Qt::ArrowCursor);

    Panel1 = Place(new QWidget(Client), 11, 144, 346, 41);
    Panel1->setCursor(Qt::ArrowCursor);
    Label3 = AutoSize(Place(new QLabel(QStringLiteral("Metoda walidacji"), Panel1), 8, 3, 79, 13));
    xsd_2 = Place(new QRadioButton(QStringLiteral("IXMLDOM"), Panel1), 11, 22, 69, 17);
    xsd_2->setChecked(true);
    xsd_1 = Place(new QRadioButton(QStringLiteral("MSXML6"), Panel1), 85, 22, 66, 17);
    chb_noDek = Place(new QCheckBox(QStringLiteral("inny niż deklaracje"), Panel1), 233, 1, 110, 17);
    xsd_3 = Place(new QRadioButton(QStringLiteral("Validate.dll"), Panel1), 156, 22, 71, 18);
    for (QRadioButton* radio : {xsd_2, xsd_1, xsd_3}) {
        radio->setCursor(Qt::ArrowCursor);
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateRadioTabStops(); });
    }
    chb_noDek->setCursor(Qt::ArrowCursor);

    SetTabOrder();
    UpdateRadioTabStops();
    JvFilenameEdit_XML->setFocus(Qt::OtherFocusReason);
    UpdateMinimumSize();
}

void TForm_Kartelo::SetTabOrder() {
    for (QWidget* unfocused : {static_cast<QWidget*>(Client), static_cast<QWidget*>(Panel1)})
        unfocused->setFocusPolicy(Qt::NoFocus);
    // The window's order first, then the panel's: xsd_2, xsd_1, chb_noDek, xsd_3.
    QWidget* const order[] = {JvFilenameEdit_XML, ed_NameSpace, fn_ShematXSD, b_Walidatuj, cbh_GetFromXML,
                              xsd_2,              xsd_1,        chb_noDek,    xsd_3};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// Only the checked radio button is a tab stop; the arrow keys move within the group.
void TForm_Kartelo::UpdateRadioTabStops() {
    for (QRadioButton* radio : {xsd_2, xsd_1, xsd_3})
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TForm_Kartelo::FormCreate() {
    // The form storage's stored value ZV: at creation, its design value.
    l_zvmirat->setText(QString::fromUtf8(CreditLine));
}

void TForm_Kartelo::b_WalidatujClick() {
    ReadFields();
    // The request shows and recovers from what its methods raise; anything
    // else is shown here, and the button must not stay busy after it either.
    if (!app::RunHandler([this] { request_.b_WalidatujClick(); })) request_.RestoreIdle();
    ShowFields();
}

void TForm_Kartelo::ReadFields() {
    fields_.JvFilenameEdit_XML = JvFilenameEdit_XML->text().toStdString();
    fields_.ed_NameSpace = ed_NameSpace->text().toStdString();
    fields_.fn_ShematXSD = fn_ShematXSD->text().toStdString();
    fields_.cbh_GetFromXML = cbh_GetFromXML->isChecked();
    fields_.chb_noDek = chb_noDek->isChecked();
    fields_.xsd_1 = xsd_1->isChecked();
    fields_.xsd_2 = xsd_2->isChecked();
    fields_.xsd_3 = xsd_3->isChecked();
}

void TForm_Kartelo::ShowFields() {
    SetTextIfChanged(JvFilenameEdit_XML, fields_.JvFilenameEdit_XML);
    SetTextIfChanged(ed_NameSpace, fields_.ed_NameSpace);
    SetTextIfChanged(fn_ShematXSD, fields_.fn_ShematXSD);
    cbh_GetFromXML->setChecked(fields_.cbh_GetFromXML);
    chb_noDek->setChecked(fields_.chb_noDek);
    const std::pair<QRadioButton*, bool> radios[] = {{xsd_1, fields_.xsd_1}, {xsd_2, fields_.xsd_2}, {xsd_3, fields_.xsd_3}};
    // Unchecks first: a group may also end up with none checked.
    for (const auto& [radio, checked] : radios) {
        if (checked || !radio->isChecked()) continue;
        // Qt refuses to uncheck the checked button of an exclusive group.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    for (const auto& [radio, checked] : radios)
        if (checked) radio->setChecked(true);
    ButtonChanged(fields_.b_Walidatuj_Caption, fields_.b_Walidatuj_Enabled);
    // A line edit may refuse part of a text (a line break): the record
    // follows what the window shows.
    ReadFields();
}

void TForm_Kartelo::ShowMessage(const std::string& text) {
    ShowFields();
    app::ShowPlainMessage(app::DialogOwner(this), text);
}

void TForm_Kartelo::MessageBox(const std::string& text, const std::string& caption, int flags) {
    ShowFields();
    app::ShowMessageBox(app::DialogOwner(this), text, caption, flags);
}

void TForm_Kartelo::ShowDefaultError(const std::string& text) {
    ShowFields();
    app::ShowMessageBox(app::DialogOwner(this), text, ApplicationTitle, MB_ICONERROR);
}

void TForm_Kartelo::ButtonChanged(const std::string& caption, bool enabled) {
    b_Walidatuj->setText(Utf8(caption));
    b_Walidatuj->setEnabled(enabled);
}

void TForm_Kartelo::Repaint() {
    ShowFields();
    repaint();
}

void TForm_Kartelo::ProcessMessages() {
    ShowFields();
    QCoreApplication::processEvents();
    ReadFields();
}

void TForm_Kartelo::SetCursor(int cursor) {
    if (cursor == CR_HOURGLASS)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TForm_Kartelo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Client->setGeometry(BorderWidth, BorderWidth, width() - 2 * BorderWidth, height() - 2 * BorderWidth);
    AnchorRight();
    UpdateMinimumSize();
}

void TForm_Kartelo::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    UpdateMinimumSize();
}

// The three controls anchored to the right keep their distance to the right
// edge; nothing else moves.
void TForm_Kartelo::AnchorRight() {
    const int grow = Client->width() - DesignClientWidth;
    const struct {
        QWidget* control;
        int designWidth;
    } anchored[] = {{b_Walidatuj, 354}, {fn_ShematXSD, 370}, {JvFilenameEdit_XML, 369}};
    for (const auto& a : anchored) {
        QRect r = a.control->geometry();
        r.setWidth(std::max(0, a.designWidth + grow));
        a.control->setGeometry(r);
    }
}

// The minimum is set for the whole window, frame included; Qt limits the
// inner size, so the frame, once the window system has given it, is taken off.
void TForm_Kartelo::UpdateMinimumSize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize minimum(MinimumOuterWidth - frame.width(), MinimumOuterHeight - frame.height());
    if (minimumSize() != minimum) setMinimumSize(minimum);
}

}  // namespace zv
