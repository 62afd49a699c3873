#include "Weryfikacja1.h"

#include <exception>

#include "FileNameRule.h"
#include "PathToOpen.h"
#include "ErrorListText.h"
#include "Format.h"
#include "automation/Registry.h"
#include "xsdvalidator/ErrorCodes.h"

namespace zv {

using automation::ObjectRef;
using automation::Variant;

namespace {
const char* const kNoSchemaGiven =
    "Nie podano schematu XSD: pole schematu jest puste i dokument nie wskazuje schematu, "
    "więc plik nie został sprawdzony ze schemą.";
}  // namespace

std::string MsxmlVersion() { return "6.0"; }

bool Weryfikacja1(ValidationRequest& form) { return Weryfikacja1(form, automation::DefaultRegistry()); }

bool Weryfikacja1(ValidationRequest& form, const automation::Registry& registry) {
    if (!form.PrepareDocument(ValidationRequest::Preparation::Fused)) return false;

    FormState& fields = form.Fields;
    FormView& view = form.View;

    form.SetButtonCaption("Weryfikacja f(MsOle) XML ...");
    view.Repaint();
    view.ProcessMessages();

    // Both objects are released when they go out of scope, on every road.
    ObjectRef XSDL;
    bool schemaCacheCreated = false;
    if (!fields.fn_ShematXSD.empty()) {
        const std::string programId = Format("MSXML2.XMLSchemaCache.%s", {MsxmlVersion()});
        try {
            XSDL = registry.Create(programId);
        } catch (const std::exception& error) {
            view.ShowMessage(Format("Błąd \"CreateOLEObject(%s)\"\r%s", {programId, std::string(error.what())}));
            form.RestoreIdle();
            return false;
        }
        schemaCacheCreated = true;

        // Not guarded: a failure goes to the default error display.
        XSDL->Put("validateOnLoad", true);
        try {
            XSDL->Call("add", {fields.ed_NameSpace, form.SchemaLocation()});
        } catch (...) {
            // The button is given back first; the failure itself is the
            // default error display's to show.
            form.RestoreIdle();
            throw;
        }
    }

    ObjectRef XML;
    {
        const std::string programId = Format("MSXML2.DOMDocument.%s", {MsxmlVersion()});
        try {
            XML = registry.Create(programId);
        } catch (const std::exception& error) {
            view.ShowMessage(Format("Błąd \"CreateOLEObject(%s)\"\r%s", {programId, std::string(error.what())}));
            form.RestoreIdle();
            return false;
        }
    }

    // Not guarded either.
    XML->Put("validateOnParse", true);
    XML->Put("resolveExternals", true);
    XML->Put("async", false);

    if (schemaCacheCreated) {
        try {
            XML->Put("schemas", XSDL);
        } catch (const std::exception& error) {
            // Reported, then the document is loaded without schemas.
            view.ShowMessage(
                Format("Błąd \"XML.schemas (%s):= XSDL\"\r%s", {Variant(XSDL).Text(), std::string(error.what())}));
        }
    }

    // The load and its outcome run with the button idle.
    form.RestoreIdle();

    bool result = false;
    try {
        view.SetCursor(CR_HOURGLASS);
        XML->Call("load", {FileNameOf(PathToOpen(fields.JvFilenameEdit_XML))});
        view.SetCursor(CR_DEFAULT);

        const ObjectRef parseError = XML->Get("parseError").ToObject();
        const Variant errorCode = parseError->Get("ErrorCode");
        // An empty code is no evidence of a valid document.
        if (!errorCode.IsEmpty() && errorCode.ToInteger() == 0 && !schemaCacheCreated) {
            // With the schema field empty the document names no schema
            // either (the preparation would have put it there): the load
            // found the file well-formed and checked it against nothing.
            view.MessageBox(kNoSchemaGiven,
                            Format("Błąd \"XML.load(%s);\"", {FileNameOf(fields.JvFilenameEdit_XML)}), MB_NOICON);
        } else if (!errorCode.IsEmpty() && errorCode.ToInteger() == 0) {
            view.ShowMessage("Plik XML zgodny ze schemą xsd");
            result = true;
        } else {
            if (!errorCode.IsEmpty() && xsd::code::IsDocumentFault(errorCode.ToInteger()))
                form.DocumentInvalid = true;
            const std::string reason = parseError->Get("reason").Text();
            const std::string line = parseError->Get("Line").Text();
            const std::string linePos = parseError->Get("LinePos").Text();
            const std::string filePos = parseError->Get("FilePos").Text();
            const std::string srcText = parseError->Get("srcText").Text();
            view.MessageBoxWithDetails(
                Format("%s\rLine: %s, LinePos: %s, FilePos: %s\rsrcText:%s", {reason, line, linePos, filePos, srcText}),
                Format("Błąd budowy pliku \"XML.load(%s);\"", {FileNameOf(fields.JvFilenameEdit_XML)}), MB_NOICON,
                ErrorListText(form.Control.Errors()));
        }
    } catch (const std::exception& error) {
        view.SetCursor(CR_DEFAULT);
        view.MessageBox(error.what(), Format("Błąd \"XML.load(%s);\"", {FileNameOf(fields.JvFilenameEdit_XML)}),
                        MB_NOICON);
        result = false;
    }
    return result;
}

}  // namespace zv
