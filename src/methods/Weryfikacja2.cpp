/*
 * Validates the request's document against its schema in two stages and reports the outcome
 * through the form's view. The one-argument entry point supplies its own services and then runs
 * the same flow as the other. A failed preparation ends the run at once. A failure to create or
 * load the document ends it before the schema cache is made, and the parse error from the schema
 * stage decides the verdict.
 */
#include "Weryfikacja2.h"

#include <exception>
#include <string>

#include "FileNameRule.h"
#include "PathToOpen.h"
#include "ErrorListText.h"
#include "Format.h"
#include "xsdvalidator/ErrorCodes.h"

namespace zv {

std::unique_ptr<xsd::Document> XsdServices::CreateDocument() { return std::make_unique<xsd::Document>(); }

std::shared_ptr<xsd::SchemaCache> XsdServices::CreateSchemaCache() { return std::make_shared<xsd::SchemaCache>(); }

namespace {

const char* const kBusyCaption = "Weryfikacja f(IXML) XML ...";

// Shown when the schema stage fails: the values go in as they are, since the
// text is only ever read by a person.
std::string SchemaStageReport(const std::string& nameSpace, const std::string& schema, const std::string& failure) {
    return std::string("<Blad typ=\"Problem z weryfikatorem XSD\">\r<NameSpace>") + nameSpace + "</NameSpace>\r" +
           "<Schema>" + schema + "</Schema>" + "\r" + "<Komunikat>" + failure + "</Komunikat>\r</Blad>" + "\r\r" +
           "Sprawdź czy :\r" + "- masz niezbędne do weryfikacji aktywne połączenie z internetem.\r" +
           "- nie ma problemów ze stroną zawierającą adres wzorców weryfikacji XSD";
}

}  // namespace

bool Weryfikacja2(ValidationRequest& form) {
    // The services live in this frame, which outlasts the run because the call below returns only
    // when it is over.
    XsdServices services;
    return Weryfikacja2(form, services);
}

bool Weryfikacja2(ValidationRequest& form, XsdServices& services) {
    if (!form.PrepareDocument(ValidationRequest::Preparation::Fused)) return false;

    FormView& view = form.View;
    view.ProcessMessages();
    form.SetButtonCaption(kBusyCaption);
    view.Repaint();
    view.ProcessMessages();

    // Document stage. The load's own outcome is not looked at: the
    // validation below decides (and reads the file in the same pass).
    std::unique_ptr<xsd::Document> document;
    try {
        document = services.CreateDocument();
        // A null result is turned into an exception so that it takes the same road as a failed
        // creation or load: one message, an idle button and false.
        if (!document) throw std::runtime_error("the document could not be created");
        document->setAsync(false);
        document->setValidateOnParse(true);
        document->setResolveExternals(false);
        document->load(PathToOpen(form.Fields.JvFilenameEdit_XML));
    } catch (const std::exception& failure) {
        const std::string text = std::string("XML CoDOMDocument60.Create:") + failure.what();
        view.ProcessMessages();
        view.MessageBox(text, "Błąd utworzenia obiektu weryfikacji", MB_ICONERROR);
        document.reset();
        form.RestoreIdle();
        return false;
    }

    // Schema stage, under the wait cursor.
    std::shared_ptr<xsd::SchemaCache> cache;
    xsd::ParseError outcome;
    try {
        view.SetCursor(CR_HOURGLASS);
        cache = services.CreateSchemaCache();
        if (!cache) throw std::runtime_error("the schema cache could not be created");
        // The cache is filled and attached before validate(), because the parse error which that
        // call returns is the only outcome the verdict looks at.
        cache->add(form.Fields.ed_NameSpace, form.SchemaLocation());
        document->setSchemas(cache);
        outcome = document->validate();
        view.SetCursor(CR_DEFAULT);
    } catch (const std::exception& failure) {
        // The throw may have skipped the cursor reset at the end of the try block, so it is done
        // here, before the message box is up.
        view.SetCursor(CR_DEFAULT);
        view.MessageBox(SchemaStageReport(form.Fields.ed_NameSpace, form.Fields.fn_ShematXSD, failure.what()),
                        "Błąd weryfikatora", MB_NOICON);
        cache.reset();
        document.reset();
        form.RestoreIdle();
        return false;
    }

    form.RestoreIdle();

    bool valid = false;
    if (outcome.errorCode == 0) {
        view.ShowMessage(Format("Budowa pliku %s zgodna ze schemą XSD", {FileNameOf(form.Fields.JvFilenameEdit_XML)}));
        valid = true;
    } else {
        // Codes classed as document faults also mark the request's document as invalid; other
        // nonzero codes return false but leave that flag as it was.
        if (xsd::code::IsDocumentFault(outcome.errorCode)) form.DocumentInvalid = true;
        const std::string details = Format("%s\rLine: %d, LinePos: %d, FilePos: %d\rsrcText: %s",
                                           {outcome.reason, std::int64_t{outcome.line}, std::int64_t{outcome.linepos},
                                            std::int64_t{outcome.filepos}, outcome.srcText});
        const std::string caption = "Błąd budowy - ErrorCode: " + std::to_string(outcome.errorCode);
        view.MessageBoxWithDetails("Wg " + form.Fields.fn_ShematXSD + "\r\n\r\n" + details, caption, MB_NOICON,
                                   ErrorListText(form.Control.Errors()));
    }

    // Release the schemas before the document that holds them.
    document.reset();
    cache.reset();
    return valid;
}

}  // namespace zv
