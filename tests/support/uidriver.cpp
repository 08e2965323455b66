// Reads and answers a message box from outside its process, as a user would.
//   qox_uidriver <title> <button> <report-file> [timeout-ms]
// Waits for a visible dialog window with that exact title, writes a report
// (title, text, buttons, default button, icon) as UTF-8 lines, then presses the
// button: OK, Yes, No, Cancel, Close (the title bar's close button) or none.
// Exit code 0 when the box was found and answered, 1 on time-out, 2 on misuse.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    const wchar_t* title;
    HWND found = nullptr;
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    wchar_t cls[64] = {}, title[512] = {};
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, title, 512);
    if (IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0 && wcscmp(title, s->title) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::wstring Text(HWND hwnd) {
    wchar_t buf[8192] = {};
    SendMessageW(hwnd, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(buf));
    return buf;
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring Escape(std::wstring s) {
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'\\') out += L"\\\\";
        else if (c == L'\r') out += L"\\r";
        else if (c == L'\n') out += L"\\n";
        else out += c;
    }
    return out;
}

const struct {
    int id;
    const wchar_t* name;
} kButtons[] = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}, {IDABORT, L"Abort"}, {IDRETRY, L"Retry"},
                {IDIGNORE, L"Ignore"}, {IDYES, L"Yes"}, {IDNO, L"No"}};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const std::wstring title = argv[1], button = argv[2], report = argv[3];
    DWORD timeout = argc > 4 ? static_cast<DWORD>(_wtoi(argv[4])) : 20000;

    Search s{title.c_str()};
    DWORD start = GetTickCount();
    while (!s.found) {
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&s));
        if (s.found) break;
        if (GetTickCount() - start > timeout) return 1;
        Sleep(50);
    }
    HWND box = s.found;
    Sleep(100);  // let the box finish drawing its controls

    std::wstring lines = L"title=" + Escape(Text(box)) + L"\n";
    lines += L"text=" + Escape(Text(GetDlgItem(box, 0xFFFF))) + L"\n";
    // Buttons in window order; the default one by its style, since the
    // control identifiers of a message box differ between Windows versions.
    std::wstring names, defName;
    bool hasIcon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        GetClassNameW(child, cls, 64);
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(child)) {
            int id = GetDlgCtrlID(child);
            for (const auto& b : kButtons) {
                if (b.id != id) continue;
                names += (names.empty() ? L"" : L",") + std::wstring(b.name);
                if ((style & 0x0F) == BS_DEFPUSHBUTTON) defName = b.name;
            }
        } else if (_wcsicmp(cls, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            hasIcon = hasIcon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
        }
    }
    lines += L"buttons=" + names + L"\n";
    lines += L"default=" + defName + L"\n";
    lines += std::wstring(L"icon=") + (hasIcon ? L"1" : L"0") + L"\n";

    if (FILE* f = _wfopen(report.c_str(), L"wb")) {
        std::string u = Utf8(lines);
        fwrite(u.data(), 1, u.size(), f);
        fclose(f);
    }

    if (button == L"Close") {
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (button != L"none") {
        for (const auto& b : kButtons)
            if (button == b.name) {
                HWND h = GetDlgItem(box, b.id);
                if (h) PostMessageW(box, WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
            }
    }
    return 0;
}
