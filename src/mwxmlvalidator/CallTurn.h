#pragma once
// The library's turn for one call.
#include "CallControl.h"

namespace mwxv {

// Holds the library for one call. Xerces' initialisation and termination are
// not thread-safe, so calls from several threads take turns; one that waits
// looks at its own stop flag every 20 ms (throws Cancelled). A call from
// inside a callback of this thread's running call would wait for itself for
// ever: it is refused at once with MWXV_REENTERED (throws Failure).
class CallTurn {
public:
    explicit CallTurn(const CallControl& control);
    ~CallTurn();
    CallTurn(const CallTurn&) = delete;
    CallTurn& operator=(const CallTurn&) = delete;
};

}  // namespace mwxv
