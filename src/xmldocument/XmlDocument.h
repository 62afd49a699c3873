#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv::xml {

// A failed load; what() is the text the user is shown after
// "Błąd wczytania pliku XML:\r".
class XmlLoadError : public std::runtime_error {
public:
    explicit XmlLoadError(const std::string& text, bool notWellFormed = false)
        : std::runtime_error(text), notWellFormed_(notWellFormed) {}

    // True when the file was read and its content is not well-formed XML;
    // false when it could not be read at all.
    bool NotWellFormed() const { return notWellFormed_; }

private:
    bool notWellFormed_;
};

// What is kept of the document element: no children, no text. Texts are UTF-8.
struct Element {
    std::string localName;
    std::string namespaceURI;  // empty when in no namespace
    // Attributes by qualified name exactly as written: namespace declarations
    // ("xmlns", "xmlns:tns") first, then the other attributes in document order.
    // Values have their entity and character references expanded.
    std::vector<std::pair<std::string, std::string>> attributes;

    // The attribute written under exactly this qualified name; nullopt when absent.
    std::optional<std::string> Attribute(std::string_view qualifiedName) const;
};

// The rest of a document whose head Document::LoadHeadFromFile has read,
// checked for well-formedness on a thread of its own. Dropping it stops the
// check between two reads and waits for its thread.
class WellFormedCheck {
public:
    WellFormedCheck();
    ~WellFormedCheck();
    WellFormedCheck(const WellFormedCheck&) = delete;
    WellFormedCheck& operator=(const WellFormedCheck&) = delete;

    // Waits until the whole file has been read, beginning the reading if it
    // has not begun. Returns when it is well-formed; otherwise throws what
    // LoadFromFile would have thrown for the same file (XmlLoadError), or
    // RunCancelled when the request running the load was stopped first. May
    // be called again: it answers the same.
    void Wait();

    struct Impl;

private:
    friend class Document;
    std::unique_ptr<Impl> impl_;
};

// The window's XML document component. Reads the whole file as a stream
// (a malformation anywhere fails the load) but keeps only what the
// preparation needs, so memory does not grow with the file. Never loads an
// external DTD subset or external entity; entity expansion is bounded.
class Document {
public:
    // Parses the file (a UTF-8 path). An empty name reloads the last non-empty
    // name given in this run, or fails with "FileName cannot be blank".
    // Throws XmlLoadError: the parser's reason, "\r\nLine: N\r\n" and the first
    // 40 characters of that line. After a failure no document is held.
    void LoadFromFile(const std::string& fileName);

    // When the check of the rest of the file begins: at once, or only when
    // somebody waits for its verdict (the caller may learn it otherwise and
    // drop the check unread).
    enum class CheckStart { Now, WhenWaited };

    // LoadFromFile that reads only up to the document element's start tag
    // (all that DocumentElement and the schema references need) and checks
    // the rest of the file on another thread, so the caller may go on at
    // once. A failure up to there throws here, as LoadFromFile would; the
    // rest's verdict is the returned check's. Null when the file was read
    // to its end here already (a small file). The request running on this
    // thread may stop the check; its progress is not reported.
    std::unique_ptr<WellFormedCheck> LoadHeadFromFile(const std::string& fileName,
                                                      CheckStart start = CheckStart::Now);

    // The document element of the loaded document, or nullptr.
    const Element* DocumentElement() const;

    // The document type declaration's system identifier; empty if none.
    const std::string& DoctypeSystemId() const;
    // schemaLocation / noNamespaceSchemaLocation of the XML Schema instance
    // namespace on the document element, under whatever prefix; nullopt when absent.
    const std::optional<std::string>& XsiSchemaLocation() const;
    const std::optional<std::string>& XsiNoNamespaceSchemaLocation() const;

    // Forgets the loaded document (the remembered file name stays).
    void Release();

    // What a load keeps.
    struct Loaded {
        std::optional<Element> root;
        std::string doctypeSystemId;
        std::optional<std::string> xsiSchemaLocation;
        std::optional<std::string> xsiNoNamespaceSchemaLocation;
    };

private:
    std::optional<Loaded> loaded_;
    std::string lastFileName_;
};

}  // namespace zv::xml
