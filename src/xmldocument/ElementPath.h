#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <libxml/xmlstring.h>

#include "xsdvalidator/OpenElements.h"

namespace zv::xml {

// The elements open while the document is read, for the place of a load
// failure: /tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19, written as the
// validators write it (a position from the second sibling of one name on).
// Names are the parser's dictionary strings, alive for the whole parse.
class ElementPath {
public:
    void Start(const xmlChar* localName, const xmlChar* prefix) {
        const long long index = depth_ == 0 ? 1 : frames_[depth_ - 1].NextIndexOf(localName, prefix);
        if (frames_.size() <= depth_) frames_.emplace_back();
        frames_[depth_].Reset(localName, prefix, index);
        ++depth_;
    }
    void End() {
        if (depth_ > 0) --depth_;
    }

    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i < depth_; ++i) {
            const xsd::detail::Frame& f = frames_[i];
            path += "/";
            if (f.prefix != nullptr) path += std::string(reinterpret_cast<const char*>(f.prefix)) + ":";
            path += reinterpret_cast<const char*>(f.localName);
            if (i > 0 && f.index > 1) path += "[" + std::to_string(f.index) + "]";
        }
        return path;
    }

private:
    std::vector<xsd::detail::Frame> frames_;
    std::size_t depth_ = 0;
};

}  // namespace zv::xml
