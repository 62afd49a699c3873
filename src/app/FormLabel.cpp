/*
 * Names the form of the current XML file, keeping the full text in text_ and displaying as much as
 * fits.
 */
#include "FormLabel.h"

#include <QFontMetrics>

#include "forms/DocumentHead.h"

namespace zv::app {

FormLabel::FormLabel(QWidget* parent) : QLabel(parent) {
    setAccessibleName(QStringLiteral("Formularz"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void FormLabel::ShowFormOf(const std::string& xmlFile, const std::string& nameSpace) {
    // An unchanged pair returns at once, without identifying the document again.
    if (xmlFile == xmlFile_ && nameSpace == nameSpace_) return;
    xmlFile_ = xmlFile;
    nameSpace_ = nameSpace;
    text_.clear();
    // Without a namespace, or when no form is recognized, the label stays empty.
    if (!nameSpace.empty()) {
        if (const auto form = forms::IdentifyDocument(xmlFile))
            text_ = QStringLiteral("Formularz: ") + QString::fromStdString(form->Text());
    }
    ShowText();
}

void FormLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The cut depends on the width, so it is redone from text_.
    ShowText();
}

void FormLabel::ShowText() {
    // A long note is cut to the label's width; the whole text is the tip.
    setText(fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    setToolTip(text_);
}

}  // namespace zv::app
