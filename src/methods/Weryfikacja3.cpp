#include "Weryfikacja3.h"

#include <exception>
#include <string>

#include "FileNameRule.h"
#include "Format.h"
#include "autostring/AutoString.hpp"

namespace zv {

namespace {

// The library's record for one run: its texts are ours from the call on and
// are freed however the run ends.
struct OwnedResult {
    TValidationResult record{0, 0, 0, nullptr, nullptr};

    OwnedResult() = default;
    ~OwnedResult() { FreeTexts(); }
    OwnedResult(const OwnedResult&) = delete;
    OwnedResult& operator=(const OwnedResult&) = delete;

    void FreeTexts() {
        autostring::FreeAndClear(record.ErrorMessage);
        autostring::FreeAndClear(record.SourceUri);
    }
};

}  // namespace

bool Weryfikacja3(ValidationRequest& form) { return Weryfikacja3(form, &ValidateFilePath); }

bool Weryfikacja3(ValidationRequest& form, ValidateFilePathFunction validate) {
    bool result = false;
    // A failed preparation has shown its message and made the button idle;
    // the library is asked all the same, with the fields as they now stand.
    (void)form.PrepareDocument();

    form.SetButtonCaption("Weryfikacja by DLL ...");
    form.View.Repaint();
    form.View.ProcessMessages();

    OwnedResult owned;
    TValidationResult& record = owned.record;
    try {
        const std::string schemaPath = FileNameOf(form.SchemaLocation());
        const std::string xmlPath = FileNameOf(form.Fields.JvFilenameEdit_XML);
        const std::u16string schemaPath16 = autostring::ToUtf16(schemaPath);
        const std::u16string xmlPath16 = autostring::ToUtf16(xmlPath);

        (void)validate(xmlPath16.c_str(), schemaPath16.c_str(), &record);

        if (record.StatusCode == 0) {
            result = true;
            form.View.ShowMessage(Format("Budowa pliku %s zgodna ze schemą XSD", {xmlPath}));
        } else {
            if (record.StatusCode == MWXV_INVALID || record.StatusCode == MWXV_NOT_WELL_FORMED)
                form.DocumentInvalid = true;
            const std::string details = Format("Message: %s\rLine: %d, LinePos: %d\rSourceUri: %s",
                                               {autostring::ToUtf8(record.ErrorMessage),
                                                std::int64_t{record.LineNumer}, std::int64_t{record.LinePosition},
                                                autostring::ToUtf8(record.SourceUri)});
            owned.FreeTexts();
            const std::string caption = "Błąd budowy - ErrorCode: " + std::to_string(record.StatusCode);
            const std::string text = "Wg " + form.Fields.fn_ShematXSD + "\r\n\r\n" + details;
            form.View.MessageBox(text, caption, MB_NOICON);
        }
    } catch (const std::exception& error) {
        form.View.ShowMessage(error.what());
    }

    form.RestoreIdle();
    return result;
}

}  // namespace zv
