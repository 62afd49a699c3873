/*
 * Finds large maxOccurs values in the raw bytes of a schema document and splices "unbounded" over
 * them, counting meanwhile how many leaves each complex type's content model would unroll to. One
 * forward pass goes from tag to tag and keeps a stack of open elements, a stack of namespace
 * bindings and a stack of models; start tags push, end tags pop, and the totals are taken when a
 * complexType closes. The pass only records byte spans, in document order, and the text is
 * assembled afterwards. If the pass gives up anywhere, its spans and counts are discarded and the
 * input is returned as it came.
 */
#include "OccursRelaxer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace mwxv {

namespace {

constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// '=' ends a name too, so the same test serves element and attribute names.
bool IsNameEnd(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

// A decimal without sign: its value, or -1 (not a number, or beyond a long long).
long long Decimal(const std::string& text) {
    std::size_t from = 0, to = text.size();
    while (from < to && IsSpace(text[from])) ++from;
    while (to > from && IsSpace(text[to - 1])) --to;
    // Empty or all blank: not a number, as distinct from "0".
    if (from == to) return -1;
    long long value = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        // Tested before multiplying, so value * 10 + 9 still fits in a long long.
        if (value > (LLONG_MAX - 9) / 10) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Whether the scan may compare bytes with ASCII characters. A UTF-16 byte order mark, or a zero
// among the first two bytes as in UTF-16 or UTF-32 without a mark, rules that out; otherwise the
// name in the XML declaration decides.
bool AsciiCompatible(const std::string& bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || b0 == 0 || b1 == 0) return false;
    }
    if (bytes.compare(0, 5, "<?xml") == 0) {
        const std::size_t end = bytes.find("?>");
        // An unterminated declaration is looked at for its first 200 bytes only, so the whole
        // document is not copied.
        std::string declaration = bytes.substr(0, end == std::string::npos ? 200 : end);
        std::transform(declaration.begin(), declaration.end(), declaration.begin(),
                       [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
        const std::size_t at = declaration.find("ENCODING");
        if (at != std::string::npos) {
            // The search starts at the encoding, so digits in the version before it cannot match.
            const std::string name = declaration.substr(at);
            if (name.find("16") != std::string::npos || name.find("32") != std::string::npos ||
                name.find("UCS") != std::string::npos || name.find("EBCDIC") != std::string::npos ||
                name.find("IBM") != std::string::npos || name.find("CP0") != std::string::npos)
                return false;
        }
    }
    return true;
}

struct Attribute {
    std::string name;
    // Half-open span between the quotes. Replacing it leaves the quotes in place.
    std::size_t valueFrom = 0, valueTo = 0;  // in the document
};

// One entry of the stack of open elements. It holds what the element's children need from it and
// what Close has to undo.
struct Open {
    bool schema = false;  // in the XML Schema namespace
    std::string local;
    std::size_t bindings = 0;  // namespace bindings it added
    // Products of the maxOccurs of this particle and the groups around it
    // in its content model, as written and relaxed.
    long long asWritten = 1, relaxed = 1;
    // A particle's own bounds: whether both are 1 (as written, absent or "1").
    bool once = true;
    // A sequence or choice: its particles, and whether its only one is an
    // element or wildcard that occurs once.
    int particles = 0;
    // Overwritten by each particle added, so it means something only while particles is 1.
    bool onlyLeafOnce = false;
};

// Products and sums saturate: past the limit the exact figure does not matter.
long long Saturated(long long value) { return std::min(value, kLargestAutomaton * 1000); }

// Xerces-C unrolls the bounds of a content model only when one of its groups
// is optional or repeated (beyond a group around a single element or
// wildcard that occurs once); otherwise each element or wildcard, whatever
// its bound, is one counting leaf of the automaton (ComplexTypeInfo's
// useRepeatingLeafNodes). A model whose groups this cannot see (a group
// reference, a base type it extends) counts as unrolled.
struct ModelLeaves {
    // Sums over the element particles and group references of one complex type.
    long long asWritten = 0, relaxed = 0;
    // Holds until something that forces unrolling is seen; nothing sets it back to true.
    bool compact = true;
    // The leaf count used while the model stays compact: one for each element or group reference,
    // whatever its bound.
    long long elements = 0;
};

// Walks the markup once. It keeps a reference to the text, which must outlive it, and its stacks
// and totals start empty, so each document needs a new one.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    // The value spans to replace; false when the markup cannot be followed.
    long long leavesAsWritten = 0, leavesRelaxed = 0;

    // Each branch moves `at` forward, so the loop ends. Comments and CDATA sections must be tested
    // before the general "<!", which is a prefix of both; otherwise a tag inside them could be
    // taken for real markup.
    bool Run(std::vector<std::pair<std::size_t, std::size_t>>& edits) {
        std::size_t at = 0;
        while ((at = text_.find('<', at)) != std::string::npos) {
            if (text_.compare(at, 4, "<!--") == 0) {
                if (!SkipPast(at, "-->")) return false;
            } else if (text_.compare(at, 9, "<![CDATA[") == 0) {
                if (!SkipPast(at, "]]>")) return false;
            } else if (text_.compare(at, 2, "<?") == 0) {
                if (!SkipPast(at, "?>")) return false;
            } else if (text_.compare(at, 2, "<!") == 0) {
                if (!SkipDeclaration(at)) return false;
            } else if (text_.compare(at, 2, "</") == 0) {
                // An end tag with nothing open would make Close read an empty stack.
                if (open_.empty()) return false;
                Close();
                at = text_.find('>', at);
                if (at == std::string::npos) return false;
            } else if (!StartTag(at, edits)) {
                return false;
            }
        }
        return true;
    }

private:
    bool SkipPast(std::size_t& at, const char* end) {
        at = text_.find(end, at);
        if (at == std::string::npos) return false;
        at += std::strlen(end);
        return true;
    }

    // <!DOCTYPE ...> with its internal subset.
    bool SkipDeclaration(std::size_t& at) {
        int depth = 0;
        char quote = 0;
        // A '>' ends the declaration only outside quotes and outside the brackets of the internal
        // subset, where entity and element declarations have their own.
        for (++at; at < text_.size(); ++at) {
            const char c = text_[at];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                ++at;
                return true;
            }
        }
        return false;
    }

    // Searches from the innermost binding outwards, so a redeclared prefix hides the outer one.
    // The default namespace is stored under the empty prefix; an unbound prefix gives an empty
    // string, which never equals the schema namespace.
    std::string Resolve(const std::string& prefix) const {
        for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding)
            if (binding->first == prefix) return binding->second;
        return {};
    }

    // Undoes what StartTag pushed for the innermost element. The stack must not be empty.
    void Close() {
        const Open& closing = open_.back();
        // A choice with maxOccurs="unbounded" around two elements has once false and two
        // particles, so the model is unrolled. The same choice around a single element that occurs
        // once leaves it compact.
        if (closing.schema && (closing.local == "sequence" || closing.local == "choice") && !models_.empty() &&
            !closing.once && closing.particles != 0 && !(closing.particles == 1 && closing.onlyLeafOnce))
            models_.back().compact = false;
        // The type's model is complete here. With one element of maxOccurs="1000" in a plain
        // sequence it is compact and counts 1; inside an optional sequence it counts 1000 as
        // written. Popping brings back the model of the type around an anonymous one.
        if (closing.schema && closing.local == "complexType" && !models_.empty()) {
            const ModelLeaves& model = models_.back();
            leavesAsWritten = std::max(leavesAsWritten, model.compact ? model.elements : model.asWritten);
            leavesRelaxed = std::max(leavesRelaxed, model.compact ? model.elements : model.relaxed);
            models_.pop_back();
        }
        bindings_.resize(bindings_.size() - open_.back().bindings);
        if (open_.back().schema && open_.back().local == "annotation") --inAnnotation_;
        open_.pop_back();
    }

    // Reads the whole tag before it changes any state, then moves `at` past it. Returns false on
    // markup it cannot follow.
    bool StartTag(std::size_t& at, std::vector<std::pair<std::size_t, std::size_t>>& edits) {
        std::size_t i = at + 1;
        const std::size_t nameFrom = i;
        while (i < text_.size() && !IsNameEnd(text_[i])) ++i;
        if (i == nameFrom) return false;
        const std::string name = text_.substr(nameFrom, i - nameFrom);
        std::vector<Attribute> attributes;
        bool empty = false;
        for (;;) {
            while (i < text_.size() && IsSpace(text_[i])) ++i;
            if (i >= text_.size()) return false;
            if (text_[i] == '>') break;
            if (text_.compare(i, 2, "/>") == 0) {
                empty = true;
                // Steps onto the '>', so that both endings leave `i` there and `at` can be set one
                // past it.
                ++i;
                break;
            }
            Attribute attribute;
            const std::size_t from = i;
            while (i < text_.size() && !IsNameEnd(text_[i])) ++i;
            attribute.name = text_.substr(from, i - from);
            while (i < text_.size() && IsSpace(text_[i])) ++i;
            if (attribute.name.empty() || i >= text_.size() || text_[i] != '=') return false;
            ++i;
            while (i < text_.size() && IsSpace(text_[i])) ++i;
            if (i >= text_.size() || (text_[i] != '"' && text_[i] != '\'')) return false;
            // Looks for the same quote character that opened the value, so a '>' or the other
            // quote inside it does not end the tag.
            const std::size_t close = text_.find(text_[i], i + 1);
            if (close == std::string::npos) return false;
            attribute.valueFrom = i + 1;
            attribute.valueTo = close;
            attributes.push_back(attribute);
            i = close + 1;
        }
        at = i + 1;

        Open element;
        // Declarations are bound before the element's own prefix is resolved, since they apply to
        // the tag that carries them.
        for (const Attribute& attribute : attributes) {
            const std::string value = text_.substr(attribute.valueFrom, attribute.valueTo - attribute.valueFrom);
            if (attribute.name == "xmlns") {
                bindings_.emplace_back("", value);
                ++element.bindings;
            } else if (attribute.name.compare(0, 6, "xmlns:") == 0) {
                bindings_.emplace_back(attribute.name.substr(6), value);
                ++element.bindings;
            }
        }
        const std::size_t colon = name.find(':');
        const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon);
        element.local = colon == std::string::npos ? name : name.substr(colon + 1);
        element.schema = Resolve(prefix) == kSchemaNamespace;
        // The element is not pushed yet, so the top of the stack is its parent here and below.
        // Inside an annotation, schema-like markup is only documentation.
        if (element.schema && inAnnotation_ == 0 && IsParticle(element.local) && InContentModel()) {
            const Bound bound = Relax(attributes, edits);
            const bool inGroup = !open_.empty() && open_.back().schema &&
                                 (open_.back().local == "sequence" || open_.back().local == "choice");
            const long long outerWritten = inGroup ? open_.back().asWritten : 1;
            const long long outerRelaxed = inGroup ? open_.back().relaxed : 1;
            // An element of maxOccurs="1000" in a sequence of maxOccurs="10" gives 10 * 1000 =
            // 10000 as written and, once relaxed, 10 * 1 = 10. A saturated factor is at most
            // 100000000 and a bound fits an int, so the product cannot overflow before it is cut.
            element.asWritten = Saturated(outerWritten * std::max(bound.maximum, 1LL));
            element.relaxed = Saturated(outerRelaxed * (bound.relaxed ? 1 : std::max(bound.maximum, 1LL)));
            element.once = bound.once;
            // Sequences and choices add no leaves themselves; their bounds reach the sum through
            // the products of the particles inside.
            if ((element.local == "element" || element.local == "group") && !models_.empty()) {
                models_.back().asWritten = Saturated(models_.back().asWritten + element.asWritten);
                models_.back().relaxed = Saturated(models_.back().relaxed + element.relaxed);
                ++models_.back().elements;
                if (element.local == "group") models_.back().compact = false;
            }
        }
        // Wildcards count here, because they decide whether a group has a single leaf, though
        // their bounds are neither relaxed nor added to the sums.
        if (element.schema && inAnnotation_ == 0 && (IsParticle(element.local) || element.local == "any") &&
            !open_.empty() && open_.back().schema &&
            (open_.back().local == "sequence" || open_.back().local == "choice")) {
            Open& group = open_.back();
            ++group.particles;
            group.onlyLeafOnce = (element.local == "element" || element.local == "any") && OccursOnce(attributes);
        }
        if (element.schema && element.local == "extension" && !open_.empty() && open_.back().schema &&
            open_.back().local == "complexContent" && !models_.empty())
            models_.back().compact = false;
        // Pushed after the checks above, which concern the type around this one.
        if (element.schema && element.local == "complexType") models_.emplace_back();
        open_.push_back(element);
        if (element.schema && element.local == "annotation") ++inAnnotation_;
        // An empty tag has no end tag to come, so it is closed at once, after the push, to keep
        // the stacks and the annotation count balanced.
        if (empty) Close();
        return true;
    }

    static bool IsParticle(const std::string& local) {
        return local == "element" || local == "sequence" || local == "choice" || local == "group";
    }

    // Looks at the direct parent only. Global elements, whose parent is the schema element, are
    // therefore left out.
    bool InContentModel() const {
        if (open_.empty() || !open_.back().schema) return false;
        const std::string& parent = open_.back().local;
        return parent == "sequence" || parent == "choice" || parent == "complexType" || parent == "extension" ||
               parent == "restriction";
    }

    struct Bound {
        long long maximum = 1;  // 1 for unbounded or not a number: nothing unrolled
        bool relaxed = false;
        bool once = true;  // minOccurs and maxOccurs both 1
    };

    // An absent attribute counts as 1. "unbounded" becomes -1 in Decimal and so does not.
    bool OccursOnce(const std::vector<Attribute>& attributes) const {
        for (const Attribute& attribute : attributes) {
            if (attribute.name != "minOccurs" && attribute.name != "maxOccurs") continue;
            if (Decimal(text_.substr(attribute.valueFrom, attribute.valueTo - attribute.valueFrom)) != 1) return false;
        }
        return true;
    }

    // Works out a particle's bound and records at most one edit for it. Tags are read in document
    // order, so the edits come out ascending and without overlap, which the splicing relies on.
    Bound Relax(const std::vector<Attribute>& attributes, std::vector<std::pair<std::size_t, std::size_t>>& edits) {
        Bound bound;
        bound.once = OccursOnce(attributes);
        const Attribute* max = nullptr;
        long long minimum = 1;
        for (const Attribute& attribute : attributes) {
            const std::string value = text_.substr(attribute.valueFrom, attribute.valueTo - attribute.valueFrom);
            if (attribute.name == "maxOccurs") max = &attribute;
            if (attribute.name == "minOccurs") minimum = Decimal(value);
        }
        if (max == nullptr) return bound;
        const long long maximum = Decimal(text_.substr(max->valueFrom, max->valueTo - max->valueFrom));
        // Xerces reads a bound beyond an int as 500 (or minOccurs): that one stays.
        if (maximum > INT_MAX) bound.maximum = kLargeOccurs;
        else if (maximum > 0) bound.maximum = maximum;
        // "unbounded" and anything that is no number arrive as -1 and leave here too.
        if (maximum <= kLargeOccurs || maximum > INT_MAX) return bound;
        // minOccurs="0" maxOccurs="10000" is relaxed; with minOccurs="600" the particle stays as
        // written. A minimum that is no number is -1 and also prevents the edit.
        if (minimum < 0 || minimum > kLargeOccurs || minimum > maximum) return bound;
        edits.emplace_back(max->valueFrom, max->valueTo);
        bound.relaxed = true;
        return bound;
    }

    const std::string& text_;
    std::vector<Open> open_;
    // Prefix and namespace, innermost last; each open element knows how many of them are its own.
    std::vector<std::pair<std::string, std::string>> bindings_;
    // One entry for each complexType still open, the innermost last.
    std::vector<ModelLeaves> models_;
    int inAnnotation_ = 0;
};

}  // namespace

RelaxedText RelaxLargeOccurs(const std::string& bytes) {
    RelaxedText relaxed;
    std::vector<std::pair<std::size_t, std::size_t>> edits;
    Scanner scanner(bytes);
    // The encoding is tested first; the scan runs only on bytes it can read as ASCII markup.
    const bool followed = AsciiCompatible(bytes) && scanner.Run(edits);
    if (followed) {
        relaxed.leavesAsWritten = scanner.leavesAsWritten;
        relaxed.leavesRelaxed = scanner.leavesRelaxed;
    }
    // A scan that failed midway may have left edits behind, so `followed` counts as much as an
    // empty list. The leaf counts then stay 0.
    if (!followed || edits.empty()) {
        relaxed.bytes = bytes;
        relaxed.leavesRelaxed = relaxed.leavesAsWritten;
        return relaxed;
    }
    relaxed.bytes.reserve(bytes.size() + edits.size() * 9);
    std::size_t done = 0;
    // Copies the bytes between the previous edit and this one, then the new value. For
    // maxOccurs="10000" the copy stops after the opening quote and resumes at the closing one.
    for (const auto& edit : edits) {
        relaxed.bytes.append(bytes, done, edit.first - done);
        relaxed.bytes += "unbounded";
        done = edit.second;
    }
    relaxed.bytes.append(bytes, done, std::string::npos);
    relaxed.particles = edits.size();
    return relaxed;
}

}  // namespace mwxv
