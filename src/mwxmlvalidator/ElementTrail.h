#pragma once
// Follows the element the scanner is in, so that an error can name the
// element as the document writes it ("tns:K_19") and give its path with the
// position among same-named siblings ("/tns:JPK/tns:SprzedazWiersz[12]/tns:K_19").
// It also bounds the nesting depth, an element's attributes and the
// namespace declarations in force, as the other methods do.
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLContentModel.hpp>
#include <xercesc/internal/XMLScanner.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "LongValue.h"

namespace mwxv {

class OccursCounter;
class ReportingParser;

class ElementTrail final : public xercesc::XMLDocumentHandler {
public:
    // Deeper documents are refused (libxml2's own limit, which the other
    // methods keep).
    static constexpr std::size_t kMaxDepth = 2048;

    // Follows the elements `parser` reads; a document nested too deep is
    // reported through it.
    explicit ElementTrail(ReportingParser& parser) : parser_(parser) {}

    struct Place {
        std::string element;  // as written, "" when the error belongs to no element
        std::string path;
        // The declaration of the open element the error belongs to; null
        // for a start tag being read (an attribute's error) or no element.
        const xercesc::XMLElementDecl* decl = nullptr;
        // The declaration of the element whose start tag is being read (an
        // attribute's error); null otherwise.
        const xercesc::XMLElementDecl* startTag = nullptr;
    };
    // The element that the error being reported belongs to: the one whose
    // start tag is being read, or else the innermost open one (whose content
    // or end tag is being checked).
    Place ForError() const;
    // Has `counter` count the elements of every element read from now on.
    void CountOccurs(OccursCounter* counter) { counter_ = counter; }
    // Elements open now; 0 before the document element and after it.
    std::size_t Depth() const noexcept { return depth_; }

    void startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int uriId, const XMLCh* prefixName,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount, bool isEmpty,
                      bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int uriId, bool isRoot,
                    const XMLCh* prefixName) override;
    void resetDocument() override {
        depth_ = 0;
        namespacesInForce_ = 0;
        dtdDefaults_ = nullptr;
    }
    void docCharacters(const XMLCh*, XMLSize_t, bool) override;
    void docComment(const XMLCh*) override {}
    void docPI(const XMLCh*, const XMLCh*) override {}
    void endDocument() override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh*, XMLSize_t, bool) override {}
    void startDocument() override {}
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {}

private:
    struct Child {
        const xercesc::XMLElementDecl* decl;
        std::size_t prefix;  // in prefixes_
        std::uint64_t count;
    };
    struct Level {
        const xercesc::XMLElementDecl* decl = nullptr;
        std::size_t child = 0;     // its entry among the parent's children (which holds its prefix)
        std::uint64_t index = 0;   // 1-based among same-named siblings
        const void* slot = nullptr;  // the scanner's element stack row of this level
        std::vector<Child> children;
        std::size_t hint = 0;  // the child matched last
        std::uint64_t serial = 0;  // which element this level holds now
        std::uint64_t childCount = 0;  // its children so far
        std::size_t namespaces = 0;    // the namespace declarations its start tag makes
        // Trimming the scanner's list of this element's children (see
        // Trim): the content model's state after the children so far.
        bool xsiType = false;  // its type may differ from the declared one
        bool trimChecked = false;
        const std::vector<const xercesc::QName*>* repeatable = nullptr;  // null: never trim
        const xercesc::QName* lastChecked = nullptr;
        bool lastRepeatable = false;
    };
    // Where a declaration was last counted as a child: under the element
    // with this serial, at this entry of its children. Kept by the
    // declaration's id, which declarations of different grammars may share.
    struct LastSeen {
        const xercesc::XMLElementDecl* decl = nullptr;
        std::uint64_t parent = 0;
        std::size_t child = 0;
    };

    void CountOccurs(const xercesc::XMLElementDecl& elemDecl, const XMLCh* prefixName, bool isEmpty);
    std::u16string NameOf(std::size_t depth) const;
    void Trim(Level& parent);
    const std::vector<const xercesc::QName*>* RepeatableIn(const xercesc::XMLElementDecl& decl);
    std::size_t Intern(const XMLCh* prefix);
    std::string PathTo(std::size_t depth) const;

    const xercesc::XMLScanner& Scanner() const;

    ReportingParser& parser_;
    OccursCounter* counter_ = nullptr;
    std::vector<Level> levels_;
    std::size_t depth_ = 0;
    std::size_t namespacesInForce_ = 0;  // declared by the open elements
    // The document's DTD when it gives attributes defaults, which libxml2
    // counts among an element's attributes; known from the document element on.
    const xercesc::Grammar* dtdDefaults_ = nullptr;
    void CountDtdDefaults(const XMLCh* prefixName, const xercesc::XMLElementDecl& elemDecl,
                          const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount,
                          std::size_t& attributes, std::size_t& namespaces) const;
    std::size_t rootPrefix_ = 0;
    std::vector<std::u16string> prefixes_;  // the prefixes met, each once
    std::size_t lastPrefix_ = 0;
    std::vector<LastSeen> lastSeen_;
    std::uint64_t serial_ = 0;
    // Per content model: the elements that may repeat in place (see Trim).
    std::unordered_map<const void*, std::vector<const xercesc::QName*>> repeatable_;
    LongValue longValue_;
};

}  // namespace mwxv
