#include "Weryfikacja3.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FileNameRule.h"
#include "PathToOpen.h"
#include "ErrorListText.h"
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

// Hands the request's control to the library for one call: the library
// reads a plain stop flag, which a watcher thread raises within 50 ms of
// the request's own; progress and errors go to the control.
//
// Errors are listed as they are found, and a file the preparation is still
// checking may yet turn out malformed: then the sequential flow would list
// nothing before the load failure. So the first error waits for `settle`
// (the pending check's verdict); when that is false, this call lists
// nothing and the library is stopped (LateFailure).
class LibraryControl {
public:
    LibraryControl(RunControl& run, std::function<bool()> settle) : run_(run), settle_(std::move(settle)) {
        control_.Size = sizeof control_;
        control_.Cancel = &cancel_;
        control_.Context = this;
        control_.Progress = &LibraryControl::OnProgress;
        if (run.CollectErrors()) control_.Error = &LibraryControl::OnError;
        control_.SchemaNote = &LibraryControl::OnSchemaNote;
        cancel_ = run.Cancelled() ? 1 : 0;
        watcher_ = std::thread([this] { Watch(); });
    }
    ~LibraryControl() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    LibraryControl(const LibraryControl&) = delete;
    LibraryControl& operator=(const LibraryControl&) = delete;

    const TValidationControl* Get() const { return &control_; }

    // The call was stopped because the file turned out malformed (its load
    // failure has been shown); nothing it found counts.
    bool LateFailure() const { return lateFailure_; }
    // What the wait for the verdict raised, if anything (never let through
    // the library): a stop of the request, or an error of the window.
    void RethrowSettleFailure() const {
        if (settleFailure_) std::rethrow_exception(settleFailure_);
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (run_.Cancelled()) Raise();
            wake_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    static void OnProgress(void* context, std::uint64_t bytesRead, std::uint64_t bytesTotal) {
        auto* self = static_cast<LibraryControl*>(context);
        if (!self->started_ || bytesTotal != self->total_) {
            self->started_ = true;
            self->total_ = bytesTotal;
            self->run_.StartPass(bytesTotal);
        }
        self->run_.ReportRead(bytesRead);
    }

    static void OnSchemaNote(void* context, const char* address, const char* note) {
        static_cast<LibraryControl*>(context)->run_.SchemaNote(address != nullptr ? address : "",
                                                              note != nullptr ? note : "");
    }

    static void OnError(void* context, std::int64_t line, std::int64_t column, std::int64_t offset, const char* path,
                        const char* reason) {
        auto* self = static_cast<LibraryControl*>(context);
        if (!self->settled_) {
            self->settled_ = true;
            try {
                self->lateFailure_ = self->settle_ && !self->settle_();
            } catch (...) {
                self->settleFailure_ = std::current_exception();
            }
            if (self->lateFailure_ || self->settleFailure_) self->Raise();
        }
        if (self->lateFailure_ || self->settleFailure_) return;
        self->run_.Errors().Add(FoundError{line, column, offset, path != nullptr ? path : "",
                                           reason != nullptr ? reason : ""});
    }

    // The library reads the flag while this thread raises it.
    void Raise() {
#if defined(__GNUC__)
        __atomic_store_n(&cancel_, 1, __ATOMIC_RELAXED);
#else
        cancel_ = 1;  // MSVC writes an aligned volatile word atomically
#endif
    }

    RunControl& run_;
    std::function<bool()> settle_;
    bool settled_ = false;
    bool lateFailure_ = false;
    std::exception_ptr settleFailure_;
    volatile std::int32_t cancel_ = 0;
    TValidationControl control_{};
    bool started_ = false;
    std::uint64_t total_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};

// One call of the library with the fields as they stand. False when it was
// cut short by a late load failure, shown meanwhile.
bool AskLibrary(ValidationRequest& form, ValidateFilePathFunction validate, OwnedResult& owned) {
    TValidationResult& record = owned.record;
    const std::string schemaPath = FileNameOf(form.SchemaLocation());
    const std::string xmlPath = FileNameOf(PathToOpen(form.Fields.JvFilenameEdit_XML));
    const std::u16string schemaPath16 = autostring::ToUtf16(schemaPath);
    const std::u16string xmlPath16 = autostring::ToUtf16(xmlPath);

    RunControl* run = RunControl::Current();
    if (run == nullptr) run = &form.Control;
    {
        const LibraryControl control(*run, [&form] { return form.DocumentCheckPassed(); });
        (void)validate(xmlPath16.c_str(), schemaPath16.c_str(), &record, nullptr, control.Get());
        if (control.LateFailure()) {
            owned.FreeTexts();
            return false;
        }
        control.RethrowSettleFailure();
    }
    if (record.StatusCode == MWXV_CANCELLED) {
        owned.FreeTexts();
        throw RunCancelled{};
    }
    return true;
}

// The library's verdict, as the user reads it; true when the file is valid.
bool ShowVerdict(ValidationRequest& form, OwnedResult& owned) {
    TValidationResult& record = owned.record;
    if (record.StatusCode == 0) {
        form.View.ShowMessage(Format("Budowa pliku %s zgodna ze schemą XSD", {FileNameOf(form.Fields.JvFilenameEdit_XML)}));
        return true;
    }
    if (record.StatusCode == MWXV_INVALID || record.StatusCode == MWXV_NOT_WELL_FORMED) form.DocumentInvalid = true;
    const std::string details = Format("Message: %s\rLine: %d, LinePos: %d\rSourceUri: %s",
                                       {autostring::ToUtf8(record.ErrorMessage), std::int64_t{record.LineNumer},
                                        std::int64_t{record.LinePosition}, autostring::ToUtf8(record.SourceUri)});
    owned.FreeTexts();
    const std::string caption = "Błąd budowy - ErrorCode: " + std::to_string(record.StatusCode);
    const std::string text = "Wg " + form.Fields.fn_ShematXSD + "\r\n\r\n" + details;
    form.View.MessageBoxWithDetails(text, caption, MB_NOICON, ErrorListText(form.Control.Errors()));
    return false;
}

}  // namespace

bool Weryfikacja3(ValidationRequest& form) { return Weryfikacja3(form, &ValidateFilePathControlled); }

bool Weryfikacja3(ValidationRequest& form, ValidateFilePathFunction validate) {
    // A failed preparation has shown its message and made the button idle;
    // the library is asked all the same, with the fields as they now stand.
    // The rest of the file is checked meanwhile. Should it turn out
    // malformed, that failure is shown first, as the preparation's, and the
    // library is asked again with the fields the failed load left.
    (void)form.PrepareDocument(ValidationRequest::Preparation::Overlapped);
    for (;;) {
        form.SetButtonCaption("Weryfikacja by DLL ...");
        form.View.Repaint();
        form.View.ProcessMessages();

        OwnedResult owned;
        std::string failure;
        bool asked = true;
        try {
            asked = AskLibrary(form, validate, owned);
        } catch (const RunCancelled&) {
            (void)form.DocumentCheckPassed();
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!asked || !form.DocumentCheckPassed()) continue;
        bool result = false;
        try {
            if (failure.empty()) result = ShowVerdict(form, owned);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure.empty()) form.View.ShowMessage(failure);
        form.RestoreIdle();
        return result;
    }
}

}  // namespace zv
