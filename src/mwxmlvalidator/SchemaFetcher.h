#pragma once
#include <xercesc/util/XMLEntityResolver.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace mwxv {

class BudgetMemoryManager;
class CallControl;

// A schema that could not be downloaded; the text names the address and why.
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True for an http:// or https:// address (any letter case).
bool IsWebAddress(const std::string& text);

// Downloads `url` (http or https only, redirects followed) with connect and
// stall timeouts and a size cap. Throws FetchError.
std::vector<unsigned char> Download(const std::string& url);

// Opens every schema that a schema includes, imports or redefines: web
// addresses (and paths relative to a web address) through Download() instead
// of Xerces' own network access, which has no timeout; local files through
// FileInputSource, whatever the locale. The clock of `budget` stops while a
// download runs.
class SchemaFetcher final : public xercesc::XMLEntityResolver {
public:
    // `control`, when given, is the caller's: its stop flag and the
    // schema documents read.
    explicit SchemaFetcher(BudgetMemoryManager& budget, const CallControl* control = nullptr)
        : budget_(budget), control_(control) {}

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

    // Downloads `url` into an input source whose system id is `url`, so that
    // relative includes resolve against it.
    xercesc::InputSource* Fetch(const std::string& url);

private:
    BudgetMemoryManager& budget_;
    [[maybe_unused]] const CallControl* control_;
};

}  // namespace mwxv
