#include "UnwindSafeAllocation.h"

#include <cstring>
#include <unordered_map>

#if defined(__GNUC__) && !defined(_WIN32)
#include <dlfcn.h>
#include <unwind.h>
#define MWXV_READS_STACK 1
#elif defined(__GNUC__) && defined(_WIN32) && defined(__x86_64__)
#include <windows.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#define MWXV_READS_STACK_WIN64 1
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

#elif defined(MWXV_READS_STACK_WIN64)

// Windows has no dladdr, and the Xerces DLL exports none of the functions
// looked for. Its file keeps the linker's symbol table, though (a strip of
// debug sections leaves it), which names every function by where it starts;
// the x64 unwind table (.pdata) gives the start of the function any return
// address is in.

namespace {

// Frames looked at above the allocation, as on Linux.
constexpr int kFrames = 10;

// Unnamed: in Xerces, but starting where no symbol does; its kind is
// unknown, so an exception is not risked through it.
enum class Frame : char { Other, Destructor, TreeBuilder, Unnamed };

// Itanium-mangled destructors end in D0Ev, D1Ev or D2Ev.
bool IsDestructor(const std::string& name) {
    const std::size_t length = name.size();
    return length >= 4 && name[length - 4] == 'D' && name[length - 3] >= '0' && name[length - 3] <= '2' &&
           name[length - 2] == 'E' && name[length - 1] == 'v';
}

Frame KindOf(std::string name) {
    // A part or a clone GCC split off a function ("….cold", "….part.0",
    // "….isra.0", "….constprop.0") is of that function's kind; mangled
    // names hold no dot of their own.
    name.erase(std::min(name.find('.'), name.size()));
    if (IsDestructor(name)) return Frame::Destructor;
    if (name.find("DFAContentModel15buildSyntaxTree") != std::string::npos) return Frame::TreeBuilder;
    return Frame::Other;
}

// The Xerces module's functions, by the offset in the module they start at.
struct XercesCode {
    std::uintptr_t base = 0;
    std::uintptr_t end = 0;
    std::vector<std::pair<std::uint32_t, Frame>> starts;  // sorted, one per offset
    bool hasTreeBuilder = false;  // the tree builder is among them
};

class File {
public:
    explicit File(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~File() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Read(std::uint64_t offset, void* into, std::size_t size) const {
        if (handle_ == INVALID_HANDLE_VALUE || size > MAXDWORD) return false;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        return SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) &&
               ReadFile(handle_, into, static_cast<DWORD>(size), &got, nullptr) && got == size;
    }

private:
    HANDLE handle_;
};

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

template <typename T>
T At(const unsigned char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Reads the module's symbol table from its file, once the file is seen to
// be the image that is loaded (the same file header and sections).
XercesCode ReadXercesCode() {
    XercesCode code;
    HMODULE module = nullptr;
    // A function the library calls, imported from the Xerces DLL.
    void (*const xercesFunction)(const char*, const char*, xercesc::PanicHandler*, xercesc::MemoryManager*) =
        &xercesc::XMLPlatformUtils::Initialize;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(xercesFunction), &module))
        return code;
    const auto* image = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
    const IMAGE_FILE_HEADER& header = nt->FileHeader;
    if (header.PointerToSymbolTable == 0 || header.NumberOfSymbols == 0) return code;
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    const std::size_t sectionCount = header.NumberOfSections;

    const File file(ModulePath(module));
    const std::size_t headerAt = static_cast<std::size_t>(dos->e_lfanew) + 4;
    const std::size_t sectionsAt = headerAt + sizeof(IMAGE_FILE_HEADER) + header.SizeOfOptionalHeader;
    IMAGE_FILE_HEADER onDisk;
    std::vector<IMAGE_SECTION_HEADER> sectionsOnDisk(sectionCount);
    if (!file.Read(headerAt, &onDisk, sizeof onDisk) || std::memcmp(&onDisk, &header, sizeof onDisk) != 0 ||
        !file.Read(sectionsAt, sectionsOnDisk.data(), sectionCount * sizeof(IMAGE_SECTION_HEADER)) ||
        std::memcmp(sectionsOnDisk.data(), sections, sectionCount * sizeof(IMAGE_SECTION_HEADER)) != 0)
        return code;

    // 18-byte records, then the long names: their size (counting itself)
    // and NUL-ended names, each found by its offset from the size.
    constexpr std::size_t kRecord = 18;
    const std::size_t recordsSize = header.NumberOfSymbols * kRecord;
    std::vector<unsigned char> table(recordsSize + 4);
    if (!file.Read(header.PointerToSymbolTable, table.data(), table.size())) return code;
    const auto namesSize = At<std::uint32_t>(table.data() + recordsSize);
    if (namesSize < 4 || namesSize > (1u << 30)) return code;
    table.resize(recordsSize + namesSize + 1);  // a NUL after the last name, whatever the file holds
    if (!file.Read(header.PointerToSymbolTable + recordsSize + 4, table.data() + recordsSize + 4, namesSize - 4))
        return code;
    const char* names = reinterpret_cast<const char*>(table.data() + recordsSize);

    for (std::size_t i = 0; i < header.NumberOfSymbols; ++i) {
        const unsigned char* record = table.data() + i * kRecord;
        const auto value = At<std::uint32_t>(record + 8);
        const auto section = At<std::int16_t>(record + 12);
        const unsigned char storage = record[16];
        i += record[17];  // auxiliary records
        if (section < 1 || static_cast<std::size_t>(section) > sectionCount) continue;
        if ((sections[section - 1].Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0) continue;
        if (storage != IMAGE_SYM_CLASS_EXTERNAL && storage != IMAGE_SYM_CLASS_STATIC) continue;
        std::string name;
        if (At<std::uint32_t>(record) == 0) {
            const auto offset = At<std::uint32_t>(record + 4);
            if (offset < 4 || offset >= namesSize) continue;
            name = names + offset;
        } else {
            const char* shortName = reinterpret_cast<const char*>(record);
            name.assign(shortName, strnlen(shortName, 8));
        }
        const Frame kind = KindOf(name);
        code.hasTreeBuilder = code.hasTreeBuilder || kind == Frame::TreeBuilder;
        code.starts.emplace_back(sections[section - 1].VirtualAddress + value, kind);
    }
    // Names sharing a start (a destructor's variants, aliases): a
    // destructor among them makes it a destructor's, then the tree builder.
    const auto rank = [](Frame kind) { return kind == Frame::Destructor ? 0 : kind == Frame::TreeBuilder ? 1 : 2; };
    std::sort(code.starts.begin(), code.starts.end(), [&rank](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : rank(a.second) < rank(b.second);
    });
    code.starts.erase(std::unique(code.starts.begin(), code.starts.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      code.starts.end());
    code.base = reinterpret_cast<std::uintptr_t>(module);
    code.end = code.base + nt->OptionalHeader.SizeOfImage;
    return code;
}

const XercesCode& Xerces() {
    static const XercesCode code = [] {
        try {
            return ReadXercesCode();
        } catch (...) {
            return XercesCode{};  // out of memory for the table: no names, then
        }
    }();
    return code;
}

Frame Classify(const XercesCode& code, void* returnAddress) {
    // The return address points after the call; one byte back is inside it.
    const auto pc = reinterpret_cast<std::uintptr_t>(returnAddress) - 1;
    if (pc < code.base || pc >= code.end) return Frame::Other;
    DWORD64 base = 0;
    const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(pc, &base, nullptr);
    if (function == nullptr || base != code.base) return Frame::Unnamed;
    const auto found = std::lower_bound(code.starts.begin(), code.starts.end(), function->BeginAddress,
                                        [](const auto& start, std::uint32_t rva) { return start.first < rva; });
    if (found == code.starts.end() || found->first != function->BeginAddress) return Frame::Unnamed;
    return found->second;
}

// Call sites already named on this thread, by a hash of the address. A
// plain array: in the MinGW build a thread_local with a destructor (the
// map Linux uses) is destroyed at thread exit after its storage is freed,
// and the thread crashes.
struct NamedSite {
    void* at;
    Frame kind;
};
constexpr std::size_t kNamedSites = 256;
thread_local NamedSite namedSites[kNamedSites];

}  // namespace

bool UnwindSafeAllocation() noexcept {
    const XercesCode& code = Xerces();
    if (!code.hasTreeBuilder) return false;
    void* frames[kFrames];
    const int count = RtlCaptureStackBackTrace(0, kFrames, frames, nullptr);
    // As on Linux, the few call sites Xerces allocates from are named once.
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        NamedSite& site = namedSites[((address * 0x9E3779B97F4A7C15u) >> 32) % kNamedSites];
        if (site.at != frames[i]) site = {frames[i], Classify(code, frames[i])};
        if (site.kind == Frame::Destructor || site.kind == Frame::Unnamed) return false;
        if (site.kind == Frame::TreeBuilder) return true;
    }
    return false;
}

#else

bool UnwindSafeAllocation() noexcept { return false; }

#endif

}  // namespace mwxv
