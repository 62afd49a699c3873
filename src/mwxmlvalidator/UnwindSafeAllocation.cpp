#include "UnwindSafeAllocation.h"

#include <cstring>
#include <unordered_map>

#if defined(__GNUC__) && !defined(_WIN32)
#include <dlfcn.h>
#include <unwind.h>
#define MWXV_READS_STACK 1
#endif

namespace mwxv {

#ifdef MWXV_READS_STACK

namespace {

// Frames looked at above the allocation: the allocator, Xerces' operator new
// or a state set's constructor, and the tree builder are within this.
constexpr int kFrames = 10;

struct Frames {
    void* at[kFrames];
    int count = 0;
};

_Unwind_Reason_Code Collect(_Unwind_Context* context, void* arg) {
    auto* frames = static_cast<Frames*>(arg);
    if (frames->count == kFrames) return _URC_END_OF_STACK;
    frames->at[frames->count++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
    return _URC_NO_REASON;
}

// Itanium-mangled destructors end in D0Ev, D1Ev or D2Ev.
bool IsDestructor(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && name[length - 4] == 'D' && name[length - 3] >= '0' && name[length - 3] <= '2' &&
           name[length - 2] == 'E' && name[length - 1] == 'v';
}

enum class Frame : char { Other, Destructor, TreeBuilder };

Frame Classify(void* returnAddress) {
    Dl_info info{};
    // The return address points after the call; one byte back is inside it.
    if (dladdr(static_cast<char*>(returnAddress) - 1, &info) == 0 || info.dli_sname == nullptr) return Frame::Other;
    if (IsDestructor(info.dli_sname)) return Frame::Destructor;
    if (std::strstr(info.dli_sname, "DFAContentModel15buildSyntaxTree") != nullptr) return Frame::TreeBuilder;
    return Frame::Other;
}

}  // namespace

bool UnwindSafeAllocation() noexcept {
    Frames frames;
    _Unwind_Backtrace(&Collect, &frames);
    // dladdr searches a library's symbols one by one, and after a spent
    // budget Xerces may allocate a million times before it reaches the tree
    // builder; the few call sites it allocates from are named once.
    thread_local std::unordered_map<void*, Frame> named;
    try {
        for (int i = 0; i < frames.count; ++i) {
            auto found = named.find(frames.at[i]);
            if (found == named.end()) found = named.emplace(frames.at[i], Classify(frames.at[i])).first;
            if (found->second == Frame::Destructor) return false;
            if (found->second == Frame::TreeBuilder) return true;
        }
    } catch (...) {
        return false;  // out of memory for the names: not here, then
    }
    return false;
}

#else

bool UnwindSafeAllocation() noexcept { return false; }

#endif

}  // namespace mwxv
