// The demo course's session program (SESSION1\main.exe): a stand-in for a
// course session. Its window is titled "Adobe Flash Player 10", as the
// launcher expects of a session program, with a child window whose control
// identifier is 2. It ends after a few seconds or when closed.
//
// Settings from the environment, which the launcher passes on unchanged:
//   QOX_SESSION_SECONDS  how long it stays (default 5; 0 ends at once)
//   QOX_SESSION_EXIT     its exit code when it ends by itself (default 0)
//   QOX_SESSION_RECORD   a file to which it appends what it was started as,
//                        and "ended=<process>" when it ends by itself
//   QOX_SESSION_TITLE    its window's title instead of "Adobe Flash Player 10"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const UINT_PTR kEndTimer = 1;

std::wstring Env(const wchar_t* name) {
    wchar_t buf[2048];
    DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    return n > 0 && n < 2048 ? std::wstring(buf, n) : std::wstring();
}

void AppendUtf8(const std::wstring& file, const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(n - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    if (FILE* f = _wfopen(file.c_str(), L"ab")) {
        fwrite(utf8.data(), 1, utf8.size(), f);
        fclose(f);
    }
}

// Appends one UTF-8 line per field: the program's path, its command line, its
// current folder, its process and its start time (100 ns units since 1601,
// the system clock), so that a test, the demo or a benchmark can tell how and
// when it was run.
void Record(const std::wstring& file) {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    unsigned long long started = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    wchar_t exe[MAX_PATH * 2], cwd[MAX_PATH * 2];
    GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    GetCurrentDirectoryW(MAX_PATH * 2, cwd);
    std::wstring text = L"exe=" + std::wstring(exe) + L"\ncmd=" + GetCommandLineW() + L"\ncwd=" + cwd +
                        L"\npid=" + std::to_wstring(GetCurrentProcessId()) +
                        L"\nstarted=" + std::to_wstring(started) + L"\n";
    AppendUtf8(file, text);
}

// A session that was ended from outside never gets here.
int EndedByItself(const std::wstring& record, int exitCode) {
    if (!record.empty()) AppendUtf8(record, L"ended=" + std::to_wstring(GetCurrentProcessId()) + L"\n");
    return exitCode;
}

LRESULT CALLBACK SessionProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (wp == kEndTimer) DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    std::wstring record = Env(L"QOX_SESSION_RECORD");
    if (!record.empty()) Record(record);
    std::wstring secondsText = Env(L"QOX_SESSION_SECONDS");
    int seconds = secondsText.empty() ? 5 : _wtoi(secondsText.c_str());
    int exitCode = _wtoi(Env(L"QOX_SESSION_EXIT").c_str());
    if (seconds <= 0) return EndedByItself(record, exitCode);

    WNDCLASSW wc{};
    wc.lpfnWndProc = SessionProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QOXDemoSession";
    RegisterClassW(&wc);
    std::wstring title = Env(L"QOX_SESSION_TITLE");
    if (title.empty()) title = L"Adobe Flash Player 10";
    HWND main = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 520, 240, nullptr, nullptr, instance, nullptr);
    std::wstring text = L"QOX demo session 1. This window closes by itself after " + std::to_wstring(seconds) +
                        L" seconds, or close it now.";
    CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 20, 20, 460, 60, main,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(2)), instance, nullptr);
    SetTimer(main, kEndTimer, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return EndedByItself(record, exitCode);
}
