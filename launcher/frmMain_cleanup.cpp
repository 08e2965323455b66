// The Flash-window search and termination, and the clean-up of all sessions.
#include <string>

#include "events.h"
#include "frmMain.h"
#include "fso.h"
#include "modGen.h"
#include "modGen_windows.h"
#include "rt_error.h"
#include "text.h"
#include "win_handles.h"

namespace {

constexpr DWORD kSynchronizeAndTerminate = 0x100001;  // SYNCHRONIZE | PROCESS_TERMINATE
constexpr int kSessionCount = 6;
constexpr DWORD kCleanupPauseMs = 1000;

// A window that is still there and whose parent is the desktop: the process of
// a child window is never ended by its title.
bool IsTopLevelWindow(HWND window) {
    return window != nullptr && IsWindow(window) && GetAncestor(window, GA_PARENT) == GetDesktopWindow();
}

}  // namespace

void frmMain::FindFlashWindow() {
    int32_t players = modGen::SearchWindows(FoundWindows, nullptr, L"Adobe Flash Player*", L"*", std::nullopt);
    if (players != 1) return;

    HWND player = FoundWindows[1];
    // The search below the player passes every descendant's title, but the
    // callers must still see the player's own title, and its window, afterwards.
    std::wstring playerTitle = modGen::FoundTitle;
    HWND playerTitleWindow = modGen::FoundTitleWindow;
    int32_t controls = modGen::SearchWindows(FoundWindows, player, L"*", L"*", std::wstring(L"&H00000002"));
    modGen::FoundTitle = playerTitle;
    modGen::FoundTitleWindow = playerTitleWindow;
    if (controls == 1) SetForegroundWindow(FoundWindows[1]);
}

void frmMain::KillWindowProcess(const std::wstring& sTitle) {
    // The window that the search found, while it is still there with this
    // title; else the top-level window that bears the title.
    HWND window = modGen::FoundTitleWindow;
    if (!IsTopLevelWindow(window) || modGen::WindowTitle(window) != sTitle)
        window = FindWindowW(nullptr, sTitle.c_str());
    if (window == nullptr) return;

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0) return;
    // The launcher never ends itself, whatever window bears the title.
    if (processId == GetCurrentProcessId()) return;

    rt::Handle process(OpenProcess(kSynchronizeAndTerminate, FALSE, processId));
    if (!process) return;
    TerminateProcess(process.get(), 0);
    process.reset();
    rt::DoEvents(1);
}

void frmMain::PauseThread(DWORD milliseconds) { Sleep(milliseconds); }

void frmMain::CleanSessions() {
    // Every step below ignores its errors and goes on with the next one.
    rt::LazyFileSystemObject fso;

    // A failed GetTempFolder gives a text that names no temporary folder, and
    // the blocks below delete folders on paths built from it: none of them runs.
    bool usableTemp = false;
    rt::ResumeNext([&] { usableTemp = IsUsableTempFolder(GetTempFolder()); });

    for (int n = 1; usableTemp && n <= kSessionCount; ++n) {
        const std::wstring session = L"SESSION" + std::to_wstring(n);

        // An error in the test runs the block as if the folder were there.
        if (!rt::ResumeNextCondition([&] { return fso->FolderExists(GetTempFolder() + L"/" + session); }))
            continue;

        rt::ResumeNext([&] { FindFlashWindow(); });
        // One attempt only; FoundTitle is left as it is, so a later block may
        // ask again for a title that an earlier block already ended.
        if (rt::ResumeNextCondition([&] { return !rt::Trim(modGen::FoundTitle).empty(); })) {
            rt::ResumeNext([&] {
                std::wstring title = modGen::FoundTitle;
                KillWindowProcess(title);
            });
        }
        rt::ResumeNext([] { rt::Screen::SetMousePointer(rt::kPointerHourglass); });
        rt::ResumeNext([] { rt::DoEvents(1); });
        // The terminated process needs a moment to let go of its files.
        rt::ResumeNext([&] { PauseThread(kCleanupPauseMs); });
        rt::ResumeNext([&] { fso->DeleteFolder(GetTempFolder() + L"\\" + session, true); });
        rt::ResumeNext([&] { fso->DeleteFile(GetTempFolder() + session + L".zip", true); });
        if (n == 2) rt::ResumeNext([] { rt::Screen::SetMousePointer(rt::kPointerDefault); });
        rt::ResumeNext([] { rt::DoEvents(2); });
    }

    rt::ResumeNext([] { rt::Screen::SetMousePointer(rt::kPointerHourglass); });
    rt::ResumeNext([] { rt::DoEvents(1); });
}

void frmMain::Form_QueryUnload(int&, int) { CleanSessions(); }
void frmMain::Form_Unload(int&) { CleanSessions(); }
void frmMain::Form_Terminate() { CleanSessions(); }
