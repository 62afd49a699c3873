#pragma once
#include <string>

#include <QLabel>

namespace zv::app {

// The label beside "NameSpace" that names the form of the document the
// last run read ("Formularz: JPK_VAT (3), wzór z 2017-11-13"), so the user
// sees what the file is meant to be next to the verdict.
class FormLabel : public QLabel {
public:
    explicit FormLabel(QWidget* parent);

    // The run's XML file and namespace field: a new pair is identified
    // again (the first part of the file is read); an empty namespace clears
    // the label.
    void ShowFormOf(const std::string& xmlFile, const std::string& nameSpace);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowText();

    std::string xmlFile_;
    std::string nameSpace_;
    QString text_;
};

}  // namespace zv::app
