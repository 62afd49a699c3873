#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Decimal.h"
#include "Finding.h"
#include "JpkControlTotals.h"
#include "runcontrol/DocumentEvents.h"

namespace zv::rules {

// The checks a file must pass beyond its schema to be taken by the
// Ministry's systems (KSeF, the JPK gateway) and to be right: fed by one
// reading of the file, it notes what breaks a rule. It works on the
// reading's events alone, so whichever engine reads the file, the findings
// are the same. Cheap per event: names are compared by the parser's
// dictionary pointers, only the values the detected form needs are kept.
class DocumentRules : public DocumentEvents {
public:
    // `today` as YYYY-MM-DD (empty: the local date).
    explicit DocumentRules(std::string today = {});
    ~DocumentRules() override;

    void Begin(const unsigned char* firstBytes, std::size_t length, std::uint64_t fileSize) override;
    void StartElement(const char* localName, const char* prefix, const char* uri, int attributeCount,
                      const char* const* attributes, long long line, long long column) override;
    void Text(const char* text, std::size_t length) override;
    void EndElement() override;
    void ProcessingInstruction(const char* target, long long line, long long column) override;
    void Finish(bool whole) override;

    // What was found, in document order (at most kKeptFindings; Omitted()
    // counts the rest).
    const std::vector<Finding>& Findings() const { return findings_; }
    long long Omitted() const { return omitted_; }
    // Finish has been told the whole file was read.
    bool ReadWhole() const { return readWhole_; }
    bool AnyError() const { return errors_ > 0; }
    long long ErrorCount() const { return errors_; }
    long long WarningCount() const { return warnings_; }

    static constexpr std::size_t kKeptFindings = 1000;

private:
    enum class Form { Unknown, Other, Ksef, Jpk };
    struct Role;
    struct Frame {
        const char* localName = nullptr;
        const char* prefix = nullptr;
        int id = 0;
        long long index = 1;
        long long line = 0;
        long long column = 0;
        long long serial = 0;
        bool charReported = false;
        struct Count {
            const char* localName;
            const char* prefix;
            long long count;
        };
        std::vector<Count> children;
    };
    struct PendingInstruction {
        std::string target;
        long long line;
        long long column;
    };
    struct Total {
        long long rows = 0;
        Decimal sum;
        Decimal rowSum;
        bool rowExcluded = false;
        bool unreadable = false;   // a row's value is no decimal: the schema says so
        bool declaredSeen = false;
        std::string declaredText;
        std::string path;
        long long line = 0;
        long long column = 0;
    };

    void OnRoot(const char* uri);
    void DefineRoles();
    int AddName(const std::string& name);
    int IdOf(const char* localName);
    void ValueEnded(const Frame& frame, const Role& role, std::string_view value);
    void RowStarted(int id);
    void RowEnded(int id);
    void CheckCharacters(const char* text, std::size_t length, const char* attribute);
    void CheckTokenValue(const Frame& frame, std::string_view value);
    std::string PathOf(std::size_t depth) const;
    std::string NameOf(const Frame& frame) const;
    void Add(const char* rule, bool error, std::string path, long long line, long long column, std::string message);
    void AddAt(const char* rule, bool error, const Frame& frame, std::size_t depth, std::string message);
    void CheckControlTotals();

    std::string today_;
    Form form_ = Form::Unknown;
    std::string rootNamespace_;

    // The file's head.
    bool byteOrderMark_ = false;
    std::string notUtf8_;          // what the bytes are instead, when not UTF-8
    std::string declaredEncoding_;
    std::uint64_t fileSize_ = 0;
    std::vector<PendingInstruction> pendingInstructions_;
    bool attachment_ = false;

    // Names.
    std::unordered_map<std::string, int> ids_;
    std::vector<Role> roles_;
    struct CacheSlot {
        const char* name = nullptr;
        int id = 0;
    };
    std::vector<CacheSlot> cache_;
    std::size_t cacheUsed_ = 0;

    // Open elements.
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    long long serial_ = 0;
    std::size_t captureDepth_ = 0;  // depth of the element whose text is kept; 0 none
    std::string text_;

    // JPK.
    const std::vector<ControlTotal>* definitions_ = nullptr;  // the form's control totals
    std::vector<Total> totals_;
    std::vector<long long> nextNumber_;     // by name id: the row number expected next
    std::vector<int> numberBreakFinding_;   // by name id: the finding of its first break, -1 none
    std::vector<long long> numberBreaks_;   // by name id
    std::string country_;
    long long countrySerial_ = -1;

    std::vector<Finding> findings_;
    long long omitted_ = 0;
    long long errors_ = 0;
    long long warnings_ = 0;
    bool readWhole_ = false;
};

}  // namespace zv::rules
