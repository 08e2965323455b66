// frmMain: the launcher's main window, captioned "Tarvinel": the course menu
// with six session links and six document links over its background picture.
// The launcher loads it hidden and never shows it: its Load handler works out
// the download folder and runs the session-1 road.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forms.h"
#include "fso.h"

class frmMain : public rt::Form {
public:
    // splash: the start window, made invisible before the session program runs
    // (may be null when no splash window is up).
    explicit frmMain(rt::Form* splash = nullptr);
    ~frmMain() override;

    // ---- Public operations ----
    // Opens a file or starts a program through the shell; false (with the
    // reason recorded as the run time's current error) when the shell refuses.
    bool ShellEx(const std::wstring& sFile, int32_t eShowCmd = 10, const std::wstring& sParameters = L"",
                 const std::wstring& sDefaultDir = L"");
    bool ShellEx(const std::wstring& sFile, int32_t eShowCmd, const std::wstring& sParameters,
                 const std::wstring& sDefaultDir, std::wstring& sOperation, int32_t& Owner);
    // Names the running Windows version in one line.
    std::wstring GetOSVersion();
    // Opens a course document (a name in the application folder) with the
    // program associated with it; sFile receives the full path.
    void RunPDF(std::wstring& sFile);

    // ---- Controls ----
    rt::Label lblS1, lblS2, lblS3, lblS4, lblS5, lblS6;
    rt::Label lblPDF1, lblPDF2, lblPDF3, lblPDF4, lblPDF5, lblPDF6;
    HWND Command1 = nullptr;

    // Window handles that the Flash-window search found (element 0 unused).
    std::vector<HWND> FoundWindows;

    // The exit code with which the program ends after the session road: 0, or
    // kSessionNotStartedExitCode when the session program could not be started.
    unsigned ExitCode() const { return exitCode_; }
    // 1 is the run time's code for an unhandled run-time error.
    static constexpr unsigned kSessionNotStartedExitCode = 2;

    static constexpr int kClientWidth = 799, kClientHeight = 597;

protected:
    // ---- The session road and its helpers ----
    void UnzipArchive(const std::wstring& sArchive);
    std::wstring GetTempFolder();
    void GetDownloadFolder();
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void CleanSessions();
    // The one-second pause of CleanSessions (Sleep, no events handled); a
    // seam so that tests can see each pause.
    virtual void PauseThread(DWORD milliseconds);
    void Form_Terminate();
    void Form_Unload(int& cancel) override;
    void lblS1_Click();
    // The message when no session program could be started: its path, then
    // what stopped the extraction that the publisher can mend.
    std::wstring SessionNotStartedText();
    // Copies a session archive into the temporary folder, overwriting a copy
    // left there, read-only or not; the copy itself is never read-only.
    static void CopySessionArchive(rt::LazyFileSystemObject& fso, const std::wstring& source,
                                   const std::wstring& target);
    // Virtual so that tests can count the termination attempts.
    virtual void KillWindowProcess(const std::wstring& sTitle);
    void FindFlashWindow();
    // The kill loop before an old session folder is removed: ends the process
    // of each Flash player window that the search finds, at most
    // kKillAttempts times, clearing FoundTitle after each attempt.
    void EndFlashPlayers();
    static constexpr int kKillAttempts = 10;
    // Whether a temporary-folder text names a real folder (a full path ending
    // with a backslash); the launcher deletes nothing on any other path.
    static bool IsUsableTempFolder(const std::wstring& folder);
    // Raises a run-time error when the temporary folder is not usable, naming
    // a folder whose name the ANSI code page cannot hold.
    void RequireUsableTempFolder();
    // A folder as the ANSI code page holds it exactly: the folder itself, else
    // its short form; nothing when neither survives.
    static std::optional<std::wstring> AnsiFormOfFolder(const std::wstring& folder);
    // GetShortPathNameW; a seam for tests of a volume without short names.
    using ShortPathNameCall = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
    static ShortPathNameCall ShortPathName;

    // ---- Links of the course menu ----
    void lblS2_Click();
    void lblS3_Click();
    void lblS4_Click();
    void lblS5_Click();
    void lblS6_Click();
    // The session link of sessions 2 to 6: the five Click handlers differ only
    // in the session number.
    void RunSessionLink(int session);
    void LaunchSession1();
    void lblPDF1_Click();
    void lblPDF2_Click();
    void lblPDF3_Click();
    void lblPDF4_Click();
    void lblPDF5_Click();
    void lblPDF6_Click();

    void CreateControls() override;

    rt::Form* splash_;
    unsigned exitCode_ = 0;
};
