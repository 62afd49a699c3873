#pragma once
#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/LibxmlEncodings.h"

namespace zv::test {

inline void Quiet(void*, const char*, ...) {}
inline void QuietStructured(void*, xmlErrorPtr) {}

// libxml2 started as the program starts it, its complaints kept off the
// test's output.
inline void StartLibxml() {
    zv::platform::InitLibxml2();
    xmlSetGenericErrorFunc(nullptr, &Quiet);
    xmlSetStructuredErrorFunc(nullptr, &QuietStructured);
}

struct ReadOutcome {
    bool known = false;               // libxml2 has a reader for the name
    std::optional<std::string> text;  // what the bytes read as, in UTF-8; none when refused
};

// `bytes` read by libxml2's reader for the encoding `name`.
inline ReadOutcome ReadAs(const char* name, const std::string& bytes) {
    StartLibxml();
    ReadOutcome outcome;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name);
    if (handler == nullptr) return outcome;
    outcome.known = true;
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> in(xmlBufferCreate(), &xmlBufferFree);
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> out(xmlBufferCreate(), &xmlBufferFree);
    xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size()));
    const int result = xmlCharEncInFunc(handler, out.get(), in.get());
    xmlCharEncCloseFunc(handler);
    if (result >= 0 && xmlBufferLength(in.get()) == 0)
        outcome.text.emplace(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                             static_cast<std::size_t>(xmlBufferLength(out.get())));
    return outcome;
}

}  // namespace zv::test
