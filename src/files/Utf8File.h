#pragma once
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
// Only the file functions: <windows.h> would rename every MessageBox, the
// view's among them, to MessageBoxA.
#include <io.h>
#include <windef.h>
#include <winbase.h>
#include <fileapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zv::files {

// Our file names are UTF-8 everywhere. On Windows the narrow file functions
// take the ANSI code page instead, and a name with Polish letters would not
// open: go through the wide name there.

inline std::filesystem::path PathFromUtf8(const std::string& utf8Path) { return std::filesystem::u8path(utf8Path); }

// Whether a path names something in Windows' device namespace ("\\.\pipe\x",
// "\\?\C:\x"): such a path is taken as it is, never made absolute or
// normalised (which would drop its ".").
inline bool IsDeviceNamespacePath(const std::string& path) {
#ifdef _WIN32
    return path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
           (path[2] == '.' || path[2] == '?') && (path[3] == '\\' || path[3] == '/');
#else
    (void)path;
    return false;
#endif
}

// errno after OpenForReading refused a named pipe, a device or a socket.
// Reading one may wait forever for a writer (or never end), so only regular
// files are read. The value lies outside the range the system uses.
inline constexpr int kNotARegularFile = 0x7A5601;

// Opens a regular file for reading in binary mode; nullptr (errno set) when
// it cannot. A folder gives EISDIR, a named pipe, device or socket
// kNotARegularFile, at once: the open itself never waits.
inline std::FILE* OpenForReading(const std::string& utf8Path) {
#ifdef _WIN32
    std::FILE* file = _wfopen(PathFromUtf8(utf8Path).c_str(), L"rb");
    if (file == nullptr) {
        // Windows refuses to open a folder as "access denied".
        const int refusal = errno;
        const DWORD attributes = GetFileAttributesW(PathFromUtf8(utf8Path).c_str());
        errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : refusal;
        return nullptr;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        errno = kNotARegularFile;
        return nullptr;
    }
    // The C library's 4 KB buffer makes a system call of every few kilobytes
    // libxml2 asks for; each is dear on Windows (and dearer under Wine).
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    return file;
#else
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    int refusal = 0;
    if (::fstat(fd, &info) != 0) {
        refusal = errno;
    } else if (S_ISDIR(info.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = kNotARegularFile;
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refusal = errno;
    }
    if (refusal == 0) {
        if (std::FILE* file = ::fdopen(fd, "rb")) return file;
        refusal = errno;
    }
    ::close(fd);
    errno = refusal;
    return nullptr;
#endif
}

// What the entry at utf8Path is, for a refusal with kNotARegularFile: "potok
// nazwany (FIFO)", "urządzenie", "gniazdo", or a general phrase.
inline std::string SpecialFileKind(const std::string& utf8Path) {
#ifndef _WIN32
    struct stat info {};
    if (::stat(utf8Path.c_str(), &info) == 0) {
        if (S_ISFIFO(info.st_mode)) return "potok nazwany (FIFO)";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "urządzenie";
        if (S_ISSOCK(info.st_mode)) return "gniazdo";
    }
#else
    // Told by the name: opening a pipe to ask would take one of its instances.
    std::string lower;
    for (char c : utf8Path) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : (c == '/' ? '\\' : c);
    if (lower.rfind("\\\\.\\pipe\\", 0) == 0 || lower.rfind("\\\\?\\pipe\\", 0) == 0) return "potok nazwany";
    if (lower.rfind("\\\\.\\", 0) == 0) return "urządzenie";
    const std::string stem = lower.substr(lower.find_last_of("\\:") == std::string::npos ? 0 : lower.find_last_of("\\:") + 1);
    const std::string device = stem.substr(0, stem.find('.'));
    for (const char* name : {"nul", "con", "prn", "aux", "conin$", "conout$"})
        if (device == name) return "urządzenie";
    if (device.size() == 4 && (device.rfind("com", 0) == 0 || device.rfind("lpt", 0) == 0) && device[3] >= '0' && device[3] <= '9')
        return "urządzenie";
#endif
    return "potok, urządzenie lub gniazdo";
}

// The message for a refusal with kNotARegularFile; it names the entry as
// `shown` (a file: address, say), its path by default.
inline std::string NotARegularFileText(const std::string& utf8Path, const std::string& shown) {
    return "\"" + shown + "\" to nie zwykły plik, lecz " + SpecialFileKind(utf8Path) +
           ": czytane są tylko zwykłe pliki.";
}
inline std::string NotARegularFileText(const std::string& utf8Path) { return NotARegularFileText(utf8Path, utf8Path); }

// Why the system refused to open or read a file, in Polish (the system's own
// text would be in the language of its locale, usually English).
inline std::string OpenFailureReason(int error) {
    switch (error) {
    case ENOENT: return "nie ma takiego pliku";
    case EACCES:
    case EPERM: return "brak uprawnień do odczytu pliku";
    case EISDIR: return "to jest folder, nie plik";
    case ENOTDIR: return "część ścieżki nie jest folderem";
    case ELOOP: return "zbyt wiele dowiązań symbolicznych";
    case ENAMETOOLONG: return "zbyt długa nazwa pliku";
    case EIO: return "błąd wejścia-wyjścia przy odczycie";
    case EMFILE:
    case ENFILE: return "zbyt wiele otwartych plików";
    case ENOMEM: return "brak pamięci";
    case EFBIG:
    case EOVERFLOW: return "plik jest zbyt duży";
    default: return "błąd odczytu (kod systemu " + std::to_string(error) + ")";
    }
}

}  // namespace zv::files
