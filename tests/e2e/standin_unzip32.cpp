// Another program's unzip32.dll, put where Windows' usual search for libraries
// would find it (the system folder): it records every load and every call in
// the file that QOX_STANDIN_RECORD names, so a test can tell that the launcher
// never touched it.
#include <windows.h>

#include <cstdint>

namespace {

void Record(const char* what) {
    wchar_t file[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"QOX_STANDIN_RECORD", file, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    HANDLE h = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, what, static_cast<DWORD>(lstrlenA(what)), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Record("loaded\n");
    return TRUE;
}

__declspec(dllexport) int32_t WINAPI UzpVersion2(void*) {
    Record("UzpVersion2\n");
    return 0;
}

__declspec(dllexport) int32_t WINAPI Wiz_SingleEntryUnzip(int32_t, char**, int32_t, char**, void*, void*) {
    Record("Wiz_SingleEntryUnzip\n");
    return 0;
}
}
