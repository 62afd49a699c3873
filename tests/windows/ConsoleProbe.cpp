// Runs a program in a console of its own and writes what the console then
// shows, as UTF-8 lines, to a file: the program's text exactly as a user at
// a Windows console would read it.
//
//   console_probe.exe OUTPUT_FILE PROGRAM [ARGUMENTS...]
//
// The console is 400 columns wide, so no line of the program's is wrapped;
// each row is written with its trailing blanks cut, then a last line
// "exit N" with the program's exit status.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"') quoted += L'\\';
        quoted += c;
    }
    return quoted + L"\"";
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    FreeConsole();
    if (!AllocConsole()) return 3;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return 4;
    const SHORT columns = 400;
    const SHORT rows = 200;
    SetConsoleScreenBufferSize(console, COORD{columns, rows});

    std::wstring command = Quoted(argv[2]);
    for (int i = 3; i < argc; ++i) command += L" " + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles handed down: the program finds the console by itself.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 5;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) return 6;
    FILE* out = _wfopen(argv[1], L"wb");
    if (out == nullptr) return 7;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y && row < info.dwSize.Y; ++row) {
        std::vector<wchar_t> cells(static_cast<std::size_t>(info.dwSize.X));
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row}, &read);
        std::wstring line(cells.data(), read);
        line.erase(line.find_last_not_of(L' ') + 1);  // npos + 1 is 0: a blank row goes whole
        std::fputs((Utf8(line) + "\n").c_str(), out);
    }
    std::fprintf(out, "exit %lu\n", status);
    std::fclose(out);
    return 0;
}
