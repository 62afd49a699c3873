/*
 * Counts what this process holds open at the moment of the call. Windows has its whole handle
 * table searched for this process's entries of type File; elsewhere the entries of /proc/self/fd
 * are counted, sockets and pipes included.
 */
#include "OpenFiles.h"

#include <filesystem>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>
#endif

namespace zv::test {

#ifdef _WIN32
namespace {

// The system's handle table, as NtQuerySystemInformation lists it
// (SystemExtendedHandleInformation). GetProcessHandleCount says 0 under Wine.
struct HandleEntry {
    PVOID object;
    ULONG_PTR process;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTrace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
};

// `entries` is really `count` long; the array of one only marks where it starts.
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

bool IsFile(HANDLE handle) {
    alignas(8) unsigned char type[1024];
    if (NtQueryObject(handle, ObjectTypeInformation, type, sizeof type, nullptr) != 0) return false;
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(type);
    // Length is in bytes: "File" gives 8, divided by 2 makes 4 characters.
    return std::wstring_view(name->Buffer, name->Length / sizeof(wchar_t)) == L"File";
}

}  // namespace

std::size_t OpenFiles() {
    constexpr auto kExtendedHandles = static_cast<SYSTEM_INFORMATION_CLASS>(64);
    constexpr auto kTooSmall = static_cast<NTSTATUS>(0xC0000004L);
    std::vector<unsigned char> buffer(1 << 16);
    NTSTATUS status;
    // The table's size isn't known beforehand and can change between calls, so the buffer doubles
    // from 64 KiB until it fits.
    while ((status = NtQuerySystemInformation(kExtendedHandles, buffer.data(), static_cast<ULONG>(buffer.size()),
                                              nullptr)) == kTooSmall)
        buffer.resize(buffer.size() * 2);
    if (status != 0) return 0;
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    std::size_t count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        const HandleEntry& entry = table->entries[i];
        // Handle values mean something only within their own process, so the owner is checked
        // first.
        if (entry.process == GetCurrentProcessId() && IsFile(reinterpret_cast<HANDLE>(entry.handle))) ++count;
    }
    return count;
}
#else
std::size_t OpenFiles() {
    std::size_t count = 0;
    // The iterator's own descriptor is counted too.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}
#endif

}  // namespace zv::test
