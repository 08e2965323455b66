/*
 * Gives the tests one loaded main window per process, and makes label clicks by sending mouse-down
 * and mouse-up messages at a label's centre. AppFolder copies this test program into a folder
 * numbered by process and counter, runs a single disabled test there as a child process, and
 * removes the folder when the object is destroyed. WaitForFile and RecordValue read the key=value
 * records that other processes write.
 */
#include "main_window_test_support.h"

#include <sstream>

#include "events.h"
#include "qox_test_support.h"

namespace qox::test {

TestMain& LoadedMainWindow() {
    // Created and loaded on the first call only, and never deleted, so later tests in the same
    // process share its state.
    static TestMain* window = [] {
        auto* w = new TestMain;
        w->Load();
        return w;
    }();
    return *window;
}

void ClickLabel(frmMain& window, const rt::Label& label) {
    // For bounds 408,264,505,289 the click lands at (456,276).
    LPARAM at = MAKELPARAM((label.Bounds.left + label.Bounds.right) / 2, (label.Bounds.top + label.Bounds.bottom) / 2);
    SendMessageW(window.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window.hwnd(), WM_LBUTTONUP, 0, at);
}

AppFolder::AppFolder(const std::wstring& exeName) : exe_(exeName + L".exe") {
    static unsigned counter = 0;
    // The process id and the counter keep apart the folders of concurrent test processes and of
    // successive objects in one process.
    path_ = TempFolder() + L"qoxapp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
    CopyFileW(ThisExe().c_str(), (path_ + L"\\" + exe_).c_str(), FALSE);
}

AppFolder::~AppFolder() { RemoveTree(path_); }

HANDLE AppFolder::StartChild(const std::string& suiteAndTest, const std::wstring& currentDir) const {
    std::wstring filter(suiteAndTest.begin(), suiteAndTest.end());
    return StartProcess(L"\"" + path_ + L"\\" + exe_ + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter,
                        currentDir.empty() ? path_ : currentDir);
}

int AppFolder::RunChild(const std::string& suiteAndTest, const std::wstring& currentDir) const {
    HANDLE child = StartChild(suiteAndTest, currentDir);
    if (!child) return -1;
    int code = WaitExit(child, 120000);
    // A result of -1 from WaitExit ends the child, so it does not outlive the test.
    if (code == -1) TerminateProcess(child, 1);
    CloseHandle(child);
    return code;
}

bool WaitForFile(const std::wstring& path) {
    // Polls up to 600 times at 100 ms, about one minute.
    for (int i = 0; i < 600; ++i) {
        if (PathExists(path)) return true;
        Sleep(100);
    }
    return false;
}

std::wstring RecordValue(const std::wstring& file, const std::wstring& key) {
    std::wistringstream lines(FromUtf8(ReadFileBytes(file)));
    std::wstring line;
    while (std::getline(lines, line))
        if (line.rfind(key + L"=", 0) == 0) return line.substr(key.size() + 1);
    return L"";
}

}  // namespace qox::test
