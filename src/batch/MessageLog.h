#pragma once
#include <string>
#include <vector>

#include "FormView.h"

namespace zv::batch {

// A finding of the checks beyond the schema as a report's line.
inline std::string ReportLine(const rules::Finding& finding) {
    return std::string(finding.error ? "błąd" : "ostrzeżenie") + " " + finding.rule + ", linia " +
           std::to_string(finding.line) + (finding.path.empty() ? "" : ", " + finding.path) + ": " + finding.message;
}

// A view that notes the text of every message a request shows and hands
// each call on unchanged to another view (or to none: a file checked among
// many shows nothing by itself).
class MessageLog : public FormView {
public:
    explicit MessageLog(FormView* inner = nullptr) : inner_(inner) {}

    void ShowMessage(const std::string& text) override {
        texts_.push_back(text);
        if (inner_) inner_->ShowMessage(text);
    }
    void MessageBox(const std::string& text, const std::string& caption, int flags) override {
        texts_.push_back(text);
        if (inner_) inner_->MessageBox(text, caption, flags);
    }
    void MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                               const std::string& details) override {
        texts_.push_back(text);
        if (inner_) inner_->MessageBoxWithDetails(text, caption, flags, details);
    }
    void ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors, long long warnings,
                          long long omitted) override {
        for (const rules::Finding& finding : findings) findings_.push_back(ReportLine(finding));
        if (inner_) inner_->ShowRuleFindings(findings, errors, warnings, omitted);
    }
    void ShowSchemaNotes(const std::string& text) override {
        texts_.push_back(text);
        if (inner_) inner_->ShowSchemaNotes(text);
    }
    void ShowDefaultError(const std::string& text) override {
        texts_.push_back(text);
        if (inner_) inner_->ShowDefaultError(text);
    }
    void ButtonChanged(const std::string& caption, bool enabled) override {
        if (inner_) inner_->ButtonChanged(caption, enabled);
    }
    void Repaint() override {
        if (inner_) inner_->Repaint();
    }
    void ProcessMessages() override {
        if (inner_) inner_->ProcessMessages();
    }
    void SetCursor(int cursor) override {
        if (inner_) inner_->SetCursor(cursor);
    }

    const std::vector<std::string>& Texts() const { return texts_; }
    // The findings of the checks beyond the schema, one readable line each.
    const std::vector<std::string>& Findings() const { return findings_; }

private:
    FormView* inner_;
    std::vector<std::string> texts_;
    std::vector<std::string> findings_;
};

}  // namespace zv::batch
