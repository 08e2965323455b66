// The session program (main.exe) inside the test archives. It records that it
// runs in "started.txt" beside itself (its process id), then stays until the
// test signals the event "QOXTestSessionGo" (or at most two minutes), so a
// test can see that the launcher did not wait for it. Without the event it
// ends at once.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder.resize(folder.find_last_of(L'\\'));
    std::wstring record = folder + L"\\started.txt", partial = record + L".part";
    if (FILE* f = _wfopen(partial.c_str(), L"wb")) {
        fprintf(f, "%lu", GetCurrentProcessId());
        fclose(f);
        MoveFileW(partial.c_str(), record.c_str());
    }
    if (HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, L"QOXTestSessionGo")) {
        WaitForSingleObject(go, 120000);
        CloseHandle(go);
    }
    return 0;
}
