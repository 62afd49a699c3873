#pragma once
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "FormState.h"
#include "FormView.h"
#include "RunRecord.h"
#include "ValidationRequest.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QThread;
class QTimer;

namespace zv {

namespace widgets {
class FileNameEdit;
}
namespace app {
class FormLabel;
}

// The main window. Its widgets are bound to a FormState record; a press of
// "Walidatuj" hands a copy of it to the validation logic (ValidationRequest),
// which runs on a worker thread while the window goes on answering. The
// window shows that logic's messages, button states, field texts and pointer
// shape as the FormView, each call carried over to the window's thread in the
// order the logic made them.
class TForm_Kartelo : public QWidget, public FormView {
public:
    // Design sizes, in pixels at 96 dpi.
    static constexpr int BorderWidth = 6;
    static constexpr int DesignClientWidth = 370;
    static constexpr int DesignClientHeight = 231;
    static constexpr int DesignLeft = 436;
    static constexpr int DesignTop = 323;
    // The smallest client area that keeps every control whole: the panel's
    // right edge and the Validate button's bottom edge.
    static constexpr int MinimumClientWidth = 357;
    static constexpr int MinimumClientHeight = 224;
    // The run's row: while a request runs, the Validate button gives up the
    // right end of its row to the progress bar and "Przerwij".
    static constexpr int ProgressWidth = 90;
    static constexpr int ProgressHeight = 17;
    static constexpr int StopWidth = 70;
    static constexpr int RunRowGap = 4;

    explicit TForm_Kartelo(MethodTable methods, QWidget* parent = nullptr);
    ~TForm_Kartelo() override;

    // The creation handler: sets the credit label.
    void FormCreate();

    // The Validate button's click: starts one validation request on a copy
    // of the fields as they stand and returns at once. A press while a run
    // goes does nothing.
    void b_WalidatujClick();
    // "Przerwij" (or Escape) while a run goes: asks it to stop.
    void b_PrzerwijClick();
    // Whether a request is running (from the press until its worker ended).
    bool Running() const { return worker_ != nullptr; }

    // The record bound to the widgets, and the request. While a run goes the
    // request works on its own copy, which the window shows at each call of
    // the view.
    FormState& Fields() { return fields_; }
    ValidationRequest& Request() { return request_; }

    // Puts `path` (made absolute) into "Plik XML", over what is there.
    void OpenXmlFile(const QString& path);

    // Widgets -> record, and record -> widgets.
    void ReadFields();
    void ShowFields();

    // FormView
    void ShowMessage(const std::string& text) override;
    void MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                               const std::string& details) override;
    void ShowDefaultError(const std::string& text) override;
    void ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors, long long warnings,
                          long long omitted) override;
    void ButtonChanged(const std::string& caption, bool enabled) override;
    void Repaint() override;
    void ProcessMessages() override;
    void SetCursor(int cursor) override;

    // The controls, named as in the window's design. Positions are relative
    // to Client (or to Panel1 for the controls inside it).
    QWidget* Client;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* l_zvmirat;
    QPushButton* b_Walidatuj;
    widgets::FileNameEdit* fn_ShematXSD;
    widgets::FileNameEdit* JvFilenameEdit_XML;
    QLineEdit* ed_NameSpace;
    QLabel* ed_NameSpace_Label;
    // Beside "NameSpace": the form of the document the last run read.
    app::FormLabel* l_Formularz;
    QCheckBox* cbh_GetFromXML;
    QWidget* Panel1;
    QLabel* Label3;
    QRadioButton* xsd_2;
    QRadioButton* xsd_1;
    QCheckBox* chb_noDek;
    // The checks beyond the schema (on by default).
    QCheckBox* chb_Kontrola;
    QRadioButton* xsd_3;
    // Shown only while a request runs, in the Validate button's row.
    QProgressBar* pb_Postep;
    QPushButton* b_Przerwij;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void SetAccessibility();
    void SetTabOrder();
    void UpdateRadioTabStops();
    void UpdateMinimumSize();
    void AnchorRight();
    void PlaceRunRow();

    // The run: started on the window's thread, worked on the worker, ended
    // on the window's thread once the worker has finished.
    void StartRun();
    void Work();
    void FinishRun();
    void PollProgress();
    void StopRunAndWait();
    // Runs `call` on the window's thread and returns when it has run.
    template <typename Call>
    void OnWindowThread(Call&& call);
    // The run's record -> the widgets (on the window's thread).
    void ShowRunFields();

    FormState fields_;
    // The record the running request reads and writes; its own copy, so
    // what the user does meanwhile cannot change the run.
    FormState runFields_;
    ValidationRequest request_;
    QThread* worker_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QShortcut* stopShortcut_ = nullptr;
    bool stopAsked_ = false;
    // The window is closing: the run is stopped and shows no more messages.
    bool closing_ = false;
    bool closeWhenIdle_ = false;
    // The methods, for checks of several files at once.
    MethodTable methods_;
    // Every error and schema of the latest run, for its error list.
    app::RunRecord runRecord_;
    // The controls disabled for a run, with the enabled state they come back to.
    std::vector<std::pair<QWidget*, bool>> lockedForRun_;
};

}  // namespace zv
