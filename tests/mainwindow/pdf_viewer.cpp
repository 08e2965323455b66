// A stand-in PDF viewer for the document-link tests: the test associates PDF
// files with it. It records how it was started in "<document>.opened" (UTF-8
// lines: the document argument, the working folder, the show command) and ends.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
std::string Utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
    std::wstring record = std::wstring(argv[1]) + L".opened";
    std::wstring partial = record + L".part";
    FILE* f = _wfopen(partial.c_str(), L"wb");
    if (!f) return 1;
    std::string lines = "document=" + Utf8(argv[1]) + "\ncwd=" + Utf8(cwd) + "\nshow=" + std::to_string(show) + "\n";
    fwrite(lines.data(), 1, lines.size(), f);
    fclose(f);
    // Renamed into place so that the test never reads half a record.
    return MoveFileW(partial.c_str(), record.c_str()) ? 0 : 1;
}
