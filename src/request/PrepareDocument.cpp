#include <exception>
#include <string>

#include "DocumentRelative.h"
#include "FileNameRule.h"
#include "PathToOpen.h"
#include "FindDeclarationNode.h"
#include "SchemaLocationTrimming.h"
#include "SchemaPathText.h"
#include "SchemaReference.h"
#include "ValidationRequest.h"

namespace zv {

namespace {
std::string ValueOrEmpty(const std::optional<std::string>& value) { return value.value_or(std::string()); }
}  // namespace

bool ValidationRequest::PrepareDocument(Preparation preparation) {
    documentCheck_.reset();
    beforeLoad_.schemaFromDocument = schemaFromDocument_;
    beforeLoad_.schemaDocumentFolder = schemaDocumentFolder_;
    SetButtonCaption("Wczytywanie pliku XML ...");
    SetButtonEnabled(false);
    View.ProcessMessages();

    if (Fields.cbh_GetFromXML) {
        Fields.ed_NameSpace.clear();
        Fields.fn_ShematXSD.clear();
        View.Repaint();
        View.ProcessMessages();
    }

    beforeLoad_.ed_NameSpace = Fields.ed_NameSpace;
    beforeLoad_.fn_ShematXSD = Fields.fn_ShematXSD;

    // The load replaces the document xsdNode pointed into.
    xsdNode = nullptr;
    const std::string xmlFileName = FileNameOf(PathToOpen(Fields.JvFilenameEdit_XML));
    // The checks beyond the schema read along with the preparation's reading
    // of the whole file; a method that reads the file itself feeds them
    // instead (Fused), from its own reading.
    if (rules_ && preparation != Preparation::Fused) Control.OfferDocumentEvents(rules_.get());
    try {
        // Overlapped, the rest of the file is checked while the steps below
        // and the method run; every message waits for that check (View), so
        // a message of these steps about a malformed file is never shown.
        if (preparation == Preparation::Sequential) {
            XMLDocument.LoadFromFile(xmlFileName);
        } else {
            documentCheck_ = XMLDocument.LoadHeadFromFile(
                xmlFileName, preparation == Preparation::Fused ? xml::Document::CheckStart::WhenWaited
                                                               : xml::Document::CheckStart::Now);
            checkedFile_ = xmlFileName;
        }
    } catch (const xml::XmlLoadError& error) {
        return ReportLoadFailure(error.what(), error.NotWellFormed());
    } catch (const std::exception& error) {
        return ReportLoadFailure(error.what(), false);
    }

    const xml::Element* root = XMLDocument.DocumentElement();
    xsdNode = Fields.chb_noDek ? root : FindDeclarationNode(View, root, true);
    if (xsdNode == nullptr) {
        View.ShowMessage("Dokumnet XML - pusty lub nie udało się go wczytać.");
        RestoreIdle();
        return false;
    }

    // A namespace the user typed is replaced only when the element has one.
    if (!xsdNode->namespaceURI.empty()) Fields.ed_NameSpace = xsdNode->namespaceURI;

    // Each source is consulted only while the schema field is still empty,
    // so a schema the user typed (with cbh_GetFromXML unchecked) stays.
    const bool typedSchema = !Fields.fn_ShematXSD.empty();
    if (Fields.fn_ShematXSD.empty()) {
        const std::string reference = SchemaReference(XMLDocument);
        if (!reference.empty()) Fields.fn_ShematXSD = reference;
    }
    if (Fields.fn_ShematXSD.empty()) {
        std::string location = ValueOrEmpty(xsdNode->Attribute("xsi:noNamespaceSchemaLocation"));
        if (location.empty()) location = ValueOrEmpty(xsdNode->Attribute("xmlns:tns"));
        if (!location.empty()) {
            Fields.fn_ShematXSD = location;
        } else {
            const std::string pairs = ValueOrEmpty(xsdNode->Attribute("xsi:schemaLocation"));
            if (!pairs.empty()) Fields.fn_ShematXSD = TrimSchemaLocation(pairs);
        }
        if (Fields.fn_ShematXSD.empty() && !Fields.ed_NameSpace.empty()) Fields.fn_ShematXSD = Fields.ed_NameSpace;
    }

    CompleteSchemaPath();
    if (!typedSchema && !Fields.fn_ShematXSD.empty()) {
        schemaFromDocument_ = Fields.fn_ShematXSD;
        schemaDocumentFolder_ = FolderOf(xmlFileName);
    }

    if (rules_ && preparation == Preparation::Fused) Control.OfferDocumentEvents(rules_.get());
    XMLDocument.Release();
    xsdNode = nullptr;  // it pointed into the released document
    View.ProcessMessages();
    View.Repaint();
    View.ProcessMessages();
    return true;
}

bool ValidationRequest::ReportLoadFailure(const std::string& text, bool notWellFormed) {
    if (notWellFormed) DocumentInvalid = true;
    View.ShowMessage(std::string("Błąd wczytania pliku XML:\r") + text);
    RestoreIdle();
    return false;
}

std::string ValidationRequest::SchemaLocation() const {
    if (schemaFromDocument_.empty() || Fields.fn_ShematXSD != schemaFromDocument_) return PathToOpen(Fields.fn_ShematXSD);
    return ResolvedAgainst(Fields.fn_ShematXSD, schemaDocumentFolder_);
}

void ValidationRequest::CompleteSchemaPath() {
    if (Fields.fn_ShematXSD.empty()) return;
    if (FindXsd(Fields.fn_ShematXSD) != std::string::npos) return;
    Fields.fn_ShematXSD += "schemat.xsd";
}

}  // namespace zv
