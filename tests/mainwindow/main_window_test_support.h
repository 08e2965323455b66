// What the main-window tests share: the main window without its session road,
// and an application folder of its own in which a copy of this test program
// runs one child test as "QOX.exe".
#pragma once

#include <windows.h>

#include <string>

#include "frmMain.h"

namespace qox::test {

// frmMain with its Load handler left out, so that loading it builds the window
// and its controls without running the session-1 road. Tests reach the
// window's own routines through it.
class TestMain : public frmMain {
public:
    using frmMain::LaunchSession1;
    using frmMain::lblPDF1_Click;
    using frmMain::lblS1_Click;
    using frmMain::lblS2_Click;

protected:
    void Form_Load() override {}
};

// The loaded main window of this test process. It is never released: its
// release runs the clean-up of all sessions on the real temporary folder.
TestMain& LoadedMainWindow();

// Clicks a label as the user does: a press and a release at its centre,
// handled by the window before this returns.
void ClickLabel(frmMain& window, const rt::Label& label);

// An application folder with a copy of this test program, named QOX.exe unless
// told otherwise (its name is the title of its message boxes).
class AppFolder {
public:
    explicit AppFolder(const std::wstring& exeName = L"QOX");
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
    // Runs the disabled child test Suite.DISABLED_Name from the copy and
    // returns its exit code (-1 when it did not end within two minutes).
    int RunChild(const std::string& suiteAndTest, const std::wstring& currentDir = L"") const;
    // Starts the same child without waiting; the caller closes the handle.
    HANDLE StartChild(const std::string& suiteAndTest, const std::wstring& currentDir = L"") const;

private:
    std::wstring path_, exe_;
};

// Waits until a file exists (at most a minute); whether it appeared.
bool WaitForFile(const std::wstring& path);
// The value after "key=" in a file of key=value lines (UTF-8).
std::wstring RecordValue(const std::wstring& file, const std::wstring& key);

}  // namespace qox::test
