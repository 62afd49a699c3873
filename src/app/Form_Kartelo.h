#pragma once
#include <string>

#include <QWidget>

#include "FormState.h"
#include "FormView.h"
#include "ValidationRequest.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zv {

namespace widgets {
class FileNameEdit;
}

// The main window. Its widgets are bound to a FormState record that the
// validation logic (ValidationRequest) works on; the window shows that logic's
// messages, button states and pointer shape as the FormView.
class TForm_Kartelo : public QWidget, public FormView {
public:
    // Design sizes, in pixels at 96 dpi.
    static constexpr int BorderWidth = 6;
    static constexpr int DesignClientWidth = 370;
    static constexpr int DesignClientHeight = 231;
    static constexpr int DesignLeft = 436;
    static constexpr int DesignTop = 323;
    static constexpr int MinimumOuterWidth = 350;
    static constexpr int MinimumOuterHeight = 184;

    explicit TForm_Kartelo(MethodTable methods, QWidget* parent = nullptr);
    ~TForm_Kartelo() override;

    // The creation handler: sets the credit label.
    void FormCreate();

    // The Validate button's click: one validation request on the fields as
    // they stand.
    void b_WalidatujClick();

    // The record the logic works on, and the request that works on it.
    FormState& Fields() { return fields_; }
    ValidationRequest& Request() { return request_; }

    // Widgets -> record, and record -> widgets.
    void ReadFields();
    void ShowFields();

    // FormView
    void ShowMessage(const std::string& text) override;
    void MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void ShowDefaultError(const std::string& text) override;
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
    QCheckBox* cbh_GetFromXML;
    QWidget* Panel1;
    QLabel* Label3;
    QRadioButton* xsd_2;
    QRadioButton* xsd_1;
    QCheckBox* chb_noDek;
    QRadioButton* xsd_3;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void UpdateRadioTabStops();
    void UpdateMinimumSize();
    void AnchorRight();

    FormState fields_;
    ValidationRequest request_;
};

}  // namespace zv
