/*
 * Derives the program's name and folder from the executable's full path, which is read afresh on
 * each call, and ends the process with ExitProcess.
 */
#include "app.h"

#include <windows.h>

#include <vector>

namespace rt {
namespace {

std::wstring ModulePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        // GetModuleFileNameW fills the whole buffer when the path is cut short, so only a smaller
        // count means the path is complete; otherwise the buffer doubles, from 260 to 520 and so
        // on.
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::wstring App::EXEName() {
    std::wstring path = ModulePath();
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Only the last dot ends the name: "a.b.exe" gives "a.b", and a name without a dot stays
    // whole.
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

std::wstring App::Title() { return EXEName(); }

std::wstring App::Path() {
    std::wstring path = ModulePath();
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return path;
    // A drive root keeps its backslash ("C:\"); any other folder loses it.
    if (slash == 2 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, slash);
}

void App::End(unsigned exitCode) { ExitProcess(exitCode); }

void App::EndWithError() { ExitProcess(kRunTimeErrorExitCode); }

}  // namespace rt
