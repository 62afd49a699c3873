#include "Form_Kartelo.h"
#include "FormLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

#include "Application.h"
#include "CreditLine.h"
#include "FileCheck.h"
#include "FileNameEdit.h"
#include "BatchWindow.h"
#include "MessageDialogs.h"
#include "WindowHelp.h"
#include "WindowFont.h"

namespace zv {
namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The Validate button's caption as the logic gives it, shown with its Alt
// letter when idle; any other ampersand is shown as written.
QString ButtonText(const std::string& caption) {
    QString shown = Utf8(caption);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (shown == QLatin1String("Walidatuj")) shown.prepend(QLatin1Char('&'));
    return shown;
}

// Alt with a printable key but without Ctrl (AltGr is Ctrl+Alt on some
// platforms): a shortcut the window does not have, never text to type.
bool IsAltLetter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !key.text().isEmpty() &&
           key.text().at(0).isPrint();
}

// The request's worker gets the stack the window's thread has on Linux, as
// the schema compilers recurse.
constexpr unsigned WorkerStackSize = 8u * 1024u * 1024u;
// How often the progress bar reads the run's progress.
constexpr int ProgressPollMs = 100;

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

// A screen reader meets the main window as a window (a frame), not as a
// plain area of some other window.
QAccessibleInterface* MainWindowAccessible(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<TForm_Kartelo*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

}  // namespace

TForm_Kartelo::TForm_Kartelo(MethodTable methods, QWidget* parent)
    : QWidget(parent), request_(runFields_, *this, methods), methods_(std::move(methods)) {
    static const bool accessibleAsWindow = (QAccessible::installFactory(MainWindowAccessible), true);
    (void)accessibleAsWindow;
    // A box that reports a document's errors offers all of them.
    request_.Control.SetCollectErrors(true);
    CreateControls();
    app::AddWindowHelp(*this);
    app::OfferSeveralFiles(*this, *JvFilenameEdit_XML, [this] { ReadFields(); return fields_; }, methods_);
    FormCreate();
}

TForm_Kartelo::~TForm_Kartelo() { StopRunAndWait(); }

void TForm_Kartelo::CreateControls() {
    setWindowTitle(QStringLiteral("zvKartelo (0.7)"));
    setFont(app::WindowFont());
    resize(DesignClientWidth + 2 * BorderWidth, DesignClientHeight + 2 * BorderWidth);
    move(DesignLeft, DesignTop);

    Client = Place(new QWidget(this), BorderWidth, BorderWidth, DesignClientWidth, DesignClientHeight);

    Label1 = AutoSize(Place(new QLabel(QStringLiteral("&Schemat XSD"), Client), 0, 80, 67, 13));
    Label2 = AutoSize(Place(new QLabel(QStringLiteral("&Plik XML"), Client), 0, 2, 42, 13));
    l_zvmirat = Place(new QLabel(Client), 198, 0, 144, 15);
    l_zvmirat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    b_Walidatuj = Place(new QPushButton(ButtonText("Walidatuj"), Client), 8, 191, 354, 33);
    b_Walidatuj->setFont(app::WindowFont());  // the button's own font
    b_Walidatuj->setCursor(Qt::ArrowCursor);
    b_Walidatuj->setAutoDefault(true);  // Enter presses it while it has the focus, as Space does
    connect(b_Walidatuj, &QPushButton::clicked, this, [this] { b_WalidatujClick(); });

    fn_ShematXSD = Place(new widgets::FileNameEdit(Client), 0, 96, 370, 21);
    fn_ShematXSD->SetFilter(QStringLiteral("All files (*.*)|*.*"));

    JvFilenameEdit_XML = Place(new widgets::FileNameEdit(Client), 0, 18, 369, 21);
    JvFilenameEdit_XML->SetFilter(QStringLiteral("Pliki XML|*.XML|Wszystkie (*.*)|*.*"));

    ed_NameSpace = Place(new QLineEdit(Client), 0, 53, 345, 21);
    ed_NameSpace_Label = AutoSize(Place(new QLabel(QStringLiteral("&NameSpace"), Client), 0, 37, 59, 13));
    ed_NameSpace_Label->setBuddy(ed_NameSpace);
    l_Formularz = Place(new app::FormLabel(Client), 64, 37, 281, 13);
    Label1->setBuddy(fn_ShematXSD);
    Label2->setBuddy(JvFilenameEdit_XML);

    cbh_GetFromXML =
        Place(new QCheckBox(QStringLiteral("P&obierz NameSpace i Schemat XSD z pliku XML"), Client), 8, 125, 254, 17);
    cbh_GetFromXML->setChecked(true);
    cbh_GetFromXML->setCursor(Qt::ArrowCursor);

    Panel1 = Place(new QWidget(Client), 11, 144, 346, 41);
    Panel1->setCursor(Qt::ArrowCursor);
    Label3 = AutoSize(Place(new QLabel(QStringLiteral("Metoda walidacji"), Panel1), 8, 3, 79, 13));
    xsd_2 = Place(new QRadioButton(QStringLiteral("&IXMLDOM"), Panel1), 11, 22, 69, 17);
    xsd_2->setChecked(true);
    xsd_1 = Place(new QRadioButton(QStringLiteral("MS&XML6"), Panel1), 85, 22, 66, 17);
    chb_noDek = Place(new QCheckBox(QStringLiteral("inny niż &deklaracje"), Panel1), 233, 1, 110, 17);
    xsd_3 = Place(new QRadioButton(QStringLiteral("&Validate.dll"), Panel1), 156, 22, 71, 18);
    for (QRadioButton* radio : {xsd_2, xsd_1, xsd_3}) {
        radio->setCursor(Qt::ArrowCursor);
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateRadioTabStops(); });
    }
    chb_noDek->setCursor(Qt::ArrowCursor);
    chb_Kontrola = Place(new QCheckBox(QStringLiteral("&kontrola poza XSD"), Panel1), 233, 22, 110, 17);
    chb_Kontrola->setChecked(true);
    chb_Kontrola->setCursor(Qt::ArrowCursor);
    chb_Kontrola->setToolTip(QStringLiteral("Kontrola poza schematem: to, czego KSeF i bramka JPK nie przyjmą mimo zgodności ze schematem"));

    // The run's row, hidden while idle.
    pb_Postep = new QProgressBar(Client);
    pb_Postep->setRange(0, 100);
    pb_Postep->setFormat(QStringLiteral("%p%"));
    pb_Postep->setCursor(Qt::ArrowCursor);
    pb_Postep->hide();
    b_Przerwij = new QPushButton(QStringLiteral("P&rzerwij"), Client);
    b_Przerwij->setCursor(Qt::ArrowCursor);
    // Never handed the focus when the busy Validate button gives it up: a
    // second Space or Enter meant for "Walidatuj" must not stop the run.
    // Escape and Alt+R reach it from the keyboard.
    b_Przerwij->setFocusPolicy(Qt::NoFocus);
    b_Przerwij->hide();
    connect(b_Przerwij, &QPushButton::clicked, this, [this] { b_PrzerwijClick(); });
    stopShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopShortcut_->setEnabled(false);  // Escape is the window's only while a run goes
    connect(stopShortcut_, &QShortcut::activated, this, [this] { b_PrzerwijClick(); });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(ProgressPollMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] { PollProgress(); });

    // Alt with a letter is a shortcut, never typed into a field.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(JvFilenameEdit_XML), ed_NameSpace,
                            static_cast<QLineEdit*>(fn_ShematXSD)})
        edit->installEventFilter(this);

    SetAccessibility();
    SetTabOrder();
    UpdateRadioTabStops();
    JvFilenameEdit_XML->setFocus(Qt::OtherFocusReason);
    UpdateMinimumSize();
}

void TForm_Kartelo::SetAccessibility() {
    JvFilenameEdit_XML->setAccessibleName(QStringLiteral("Plik XML"));
    ed_NameSpace->setAccessibleName(QStringLiteral("NameSpace"));
    fn_ShematXSD->setAccessibleName(QStringLiteral("Schemat XSD"));
    JvFilenameEdit_XML->SetBrowseButtonName(QStringLiteral("Wybierz plik XML"));
    fn_ShematXSD->SetBrowseButtonName(QStringLiteral("Wybierz schemat XSD"));
    Panel1->setAccessibleName(QStringLiteral("Metoda walidacji"));
    pb_Postep->setAccessibleName(QStringLiteral("Postęp"));
    b_Przerwij->setAccessibleName(QStringLiteral("Przerwij"));
    // The buttons, check boxes and radio buttons are named by their captions
    // (the Validate button's name follows its busy captions).
}

void TForm_Kartelo::SetTabOrder() {
    for (QWidget* unfocused : {static_cast<QWidget*>(Client), static_cast<QWidget*>(Panel1)})
        unfocused->setFocusPolicy(Qt::NoFocus);
    // The order on screen, top to bottom and left to right, the folder
    // buttons included (a click on one leaves the focus where it was).
    for (widgets::FileNameEdit* edit : {JvFilenameEdit_XML, fn_ShematXSD}) edit->BrowseButton()->setFocusPolicy(Qt::TabFocus);
    QWidget* const order[] = {JvFilenameEdit_XML, JvFilenameEdit_XML->BrowseButton(), ed_NameSpace, fn_ShematXSD,
                              fn_ShematXSD->BrowseButton(), cbh_GetFromXML, chb_noDek, xsd_2, xsd_1, xsd_3, chb_Kontrola,
                              b_Walidatuj};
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
    if (Running() || closing_) return;
    StartRun();
}

void TForm_Kartelo::b_PrzerwijClick() {
    if (!Running()) return;
    stopAsked_ = true;
    request_.Control.Cancel();
    b_Przerwij->setEnabled(false);
}

void TForm_Kartelo::StartRun() {
    ReadFields();
    runFields_ = fields_;
    stopAsked_ = false;
    request_.Control.Reset();
    runRecord_.Attach(request_);

    // Nothing the user does meanwhile may reach the run: the controls that
    // would change it wait, and come back as they were.
    lockedForRun_.clear();
    for (QWidget* control :
         {static_cast<QWidget*>(JvFilenameEdit_XML), static_cast<QWidget*>(ed_NameSpace),
          static_cast<QWidget*>(fn_ShematXSD), static_cast<QWidget*>(cbh_GetFromXML), static_cast<QWidget*>(xsd_1),
          static_cast<QWidget*>(xsd_2), static_cast<QWidget*>(xsd_3), static_cast<QWidget*>(chb_noDek),
          static_cast<QWidget*>(chb_Kontrola)}) {
        lockedForRun_.emplace_back(control, control->isEnabled());
        control->setEnabled(false);
    }
    pb_Postep->setRange(0, 0);  // busy until a pass over the document tells its share
    b_Przerwij->setEnabled(true);
    PlaceRunRow();
    pb_Postep->show();
    b_Przerwij->show();
    progressTimer_->start();
    stopShortcut_->setEnabled(true);

    worker_ = QThread::create([this] { Work(); });
    worker_->setStackSize(WorkerStackSize);
    connect(worker_, &QThread::finished, this, [this] { FinishRun(); }, Qt::QueuedConnection);
    worker_->start();
}

// On the worker: the request, and the default error display for what
// escapes it.
void TForm_Kartelo::Work() {
    std::optional<bool> result;
    try {
        result = request_.RunSelectedMethod();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        OnWindowThread([this, error] {
            if (closing_) return;
            try {
                std::rethrow_exception(error);
            } catch (...) {
                app::ShowCurrentError();
            }
        });
        // The button must not stay busy after it.
        request_.RestoreIdle();
    }
    runRecord_.Finish(batch::StatusOf(result, request_), request_.RulesMade);
}

void TForm_Kartelo::FinishRun() {
    if (worker_ == nullptr) return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    progressTimer_->stop();
    stopShortcut_->setEnabled(false);
    pb_Postep->hide();
    b_Przerwij->hide();
    for (const auto& [control, enabled] : lockedForRun_) control->setEnabled(enabled);
    lockedForRun_.clear();
    fields_ = runFields_;
    ShowFields();
    PlaceRunRow();
    // The next press is one key away, whichever control had the focus.
    if (b_Walidatuj->isEnabled()) b_Walidatuj->setFocus(Qt::OtherFocusReason);
    if (closeWhenIdle_) close();
}

void TForm_Kartelo::PollProgress() {
    // A stop asked just as the run began is asked again after its reset.
    if (stopAsked_ && !request_.Control.Cancelled()) request_.Control.Cancel();
    // Loading, schema compiling and network waits have no share to tell:
    // the bar only shows that work goes on.
    if (!request_.Control.Measuring()) {
        if (pb_Postep->maximum() != 0) pb_Postep->setRange(0, 0);
        return;
    }
    if (pb_Postep->maximum() == 0) pb_Postep->setRange(0, 100);
    pb_Postep->setValue(request_.Control.Percent());
}

// Stops the run and waits for its worker, letting it finish its calls to
// the window meanwhile; it shows nothing more.
void TForm_Kartelo::StopRunAndWait() {
    if (!Running()) return;
    closing_ = true;
    closeWhenIdle_ = false;
    b_PrzerwijClick();
    QEventLoop loop;
    connect(worker_, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (!worker_->isFinished()) loop.exec();
    FinishRun();
}

template <typename Call>
void TForm_Kartelo::OnWindowThread(Call&& call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    // Blocking: the calls keep their order, and a modal message holds the
    // run until it is closed.
    QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

void TForm_Kartelo::ShowRunFields() {
    if (Running()) {
        fields_.JvFilenameEdit_XML = runFields_.JvFilenameEdit_XML;
        fields_.ed_NameSpace = runFields_.ed_NameSpace;
        fields_.fn_ShematXSD = runFields_.fn_ShematXSD;
        fields_.b_Walidatuj_Caption = runFields_.b_Walidatuj_Caption;
        fields_.b_Walidatuj_Enabled = runFields_.b_Walidatuj_Enabled;
        l_Formularz->ShowFormOf(runFields_.JvFilenameEdit_XML, runFields_.ed_NameSpace);
    }
    ShowFields();
}

void TForm_Kartelo::OpenXmlFile(const QString& path) {
    if (path.isEmpty() || Running()) return;
    JvFilenameEdit_XML->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    ReadFields();
}

void TForm_Kartelo::ReadFields() {
    fields_.JvFilenameEdit_XML = JvFilenameEdit_XML->text().toStdString();
    fields_.ed_NameSpace = ed_NameSpace->text().toStdString();
    fields_.fn_ShematXSD = fn_ShematXSD->text().toStdString();
    fields_.cbh_GetFromXML = cbh_GetFromXML->isChecked();
    fields_.chb_noDek = chb_noDek->isChecked();
    fields_.chb_Kontrola = chb_Kontrola->isChecked();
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
    chb_Kontrola->setChecked(fields_.chb_Kontrola);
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

// The view's calls: on the window's thread, in the order the logic makes
// them. Once the window is closing, messages are no longer shown.
void TForm_Kartelo::ShowMessage(const std::string& text) {
    OnWindowThread([&] {
        ShowRunFields();
        if (!closing_) app::ShowPlainMessage(app::DialogOwner(this), text);
    });
}

void TForm_Kartelo::MessageBox(const std::string& text, const std::string& caption, int flags) {
    MessageBoxWithDetails(text, caption, flags, std::string());
}

void TForm_Kartelo::MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                                          const std::string& details) {
    OnWindowThread([&] {
        ShowRunFields();
        if (closing_) return;
        // The box's list of every error can open in a window of its own.
        const auto openList = [&] {
            auto* list = new app::ErrorListWindow(runRecord_.ListData(runFields_, text, request_.DocumentInvalid), this);
            list->show();
        };
        app::ShowMessageBox(app::DialogOwner(this), text, caption, flags, details, openList);
    });
}

void TForm_Kartelo::ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors, long long warnings,
                                     long long omitted) {
    // For the report of an error list already open on this run.
    runRecord_.NoteFindings(findings);
    FormView::ShowRuleFindings(findings, errors, warnings, omitted);
}

void TForm_Kartelo::ShowDefaultError(const std::string& text) {
    OnWindowThread([&] {
        ShowRunFields();
        if (!closing_) app::ShowMessageBox(app::DialogOwner(this), text, ApplicationTitle, MB_ICONERROR);
    });
}

void TForm_Kartelo::ButtonChanged(const std::string& caption, bool enabled) {
    OnWindowThread([&] {
        b_Walidatuj->setText(ButtonText(caption));
        // While the worker still runs, a second press must wait for its end.
        b_Walidatuj->setEnabled(enabled && !Running());
        PlaceRunRow();
    });
}

void TForm_Kartelo::Repaint() {
    OnWindowThread([&] {
        ShowRunFields();
        repaint();
    });
}

// From the run's worker there is nothing to pump: the window's thread is
// free. The field texts the logic wrote are shown.
void TForm_Kartelo::ProcessMessages() {
    if (QThread::currentThread() != thread()) {
        OnWindowThread([&] { ShowRunFields(); });
        return;
    }
    ShowFields();
    QCoreApplication::processEvents();
    ReadFields();
}

void TForm_Kartelo::SetCursor(int cursor) {
    OnWindowThread([&] {
        if (cursor == CR_HOURGLASS)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    });
}

void TForm_Kartelo::closeEvent(QCloseEvent* event) {
    if (Running()) {
        // The run is stopped; the window closes once its worker has ended.
        closing_ = true;
        closeWhenIdle_ = true;
        b_PrzerwijClick();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TForm_Kartelo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsAltLetter(*static_cast<QKeyEvent*>(event))) return true;
    // Enter in "Plik XML" validates the file just named. (Enter that picks
    // a path suggestion goes to the edit past this filter and only picks.)
    if (watched == JvFilenameEdit_XML && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier))) {
            if (b_Walidatuj->isEnabled()) b_WalidatujClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
    } anchored[] = {{fn_ShematXSD, 370}, {JvFilenameEdit_XML, 369}};
    for (const auto& a : anchored) {
        QRect r = a.control->geometry();
        r.setWidth(std::max(0, a.designWidth + grow));
        a.control->setGeometry(r);
    }
    PlaceRunRow();
}

// The Validate button's row: the button alone while idle; while a run goes,
// the progress bar and "Przerwij" take its right end, anchored right.
void TForm_Kartelo::PlaceRunRow() {
    const int right = 8 + 354 + (Client->width() - DesignClientWidth);
    const QRect row(8, 191, std::max(0, right - 8), 33);
    if (!Running()) {
        b_Walidatuj->setGeometry(row);
        return;
    }
    const int stopLeft = right - StopWidth;
    const int progressLeft = stopLeft - RunRowGap - ProgressWidth;
    b_Przerwij->setGeometry(stopLeft, row.top(), StopWidth, row.height());
    pb_Postep->setGeometry(progressLeft, row.top() + (row.height() - ProgressHeight) / 2, ProgressWidth,
                           ProgressHeight);
    b_Walidatuj->setGeometry(row.left(), row.top(), std::max(0, progressLeft - RunRowGap - row.left()),
                             row.height());
}

// Every control stays whole: the client area never gets smaller than what
// the controls that do not stretch cover.
void TForm_Kartelo::UpdateMinimumSize() {
    const QSize minimum(MinimumClientWidth + 2 * BorderWidth, MinimumClientHeight + 2 * BorderWidth);
    if (minimumSize() != minimum) setMinimumSize(minimum);
}

}  // namespace zv
