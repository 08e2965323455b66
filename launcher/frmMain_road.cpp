// The session-1 road: the main window's Load handler, the Click handler of
// lblS1, the kill loop and the extraction of a session archive.
#include <algorithm>
#include <cstring>

#include "CGUnzipFiles.h"
#include "CodeModule.h"
#include "app.h"
#include "events.h"
#include "frmMain.h"
#include "fso.h"
#include "modGen.h"
#include "msgbox.h"
#include "rt_error.h"
#include "temp_folder_turns.h"
#include "text.h"

void frmMain::Form_Load() {
    GetDownloadFolder();
    lblS1_Click();
}

void frmMain::lblS1_Click() {
    rt::LazyFileSystemObject fso;
    Hide();
    rt::Screen::SetMousePointer(rt::kPointerHourglass);
    rt::DoEvents(2);
    RequireUsableTempFolder();
    // Launchers that use this temporary folder take turns at it, and a later
    // start replaces this one's session: a learner who starts the course
    // again while a session is open, or twice with one double click.
    TempFolderTurns turns(GetTempFolder());
    TempFolderTurns::Turn turn = turns.Take();
    const int64_t start = turns.BeginStart();
    if (fso->FolderExists(GetTempFolder() + L"\\SESSION1")) {
        // An earlier launcher's session may not show its window yet, and a
        // running main.exe cannot be deleted.
        turns.EndRecordedSession(GetTempFolder() + L"\\SESSION1\\main.exe");
        EndFlashPlayers();
        rt::DoEvents(2);
        fso->DeleteFolder(GetTempFolder() + L"\\SESSION1", true);
        rt::DoEvents(2);
    }
    // The road never writes this name itself; a copy found there is stale.
    if (fso->FileExists(GetTempFolder() + L"\\QOXSESS1.bak")) fso->DeleteFile(GetTempFolder() + L"\\QOXSESS1.bak", true);
    rt::DoEvents(1);
    CopySessionArchive(fso, rt::App::Path() + L"\\QOXSESS1.bak", GetTempFolder() + L"\\SESSION1.zip");
    UnzipArchive(GetTempFolder() + L"SESSION1.zip");
    if (splash_) splash_->SetVisible(false);
    rt::DoEvents(1);
    bool started = false;
    // The turn is not held while the session runs: a later start may come in.
    modGen::RunAndWait(GetTempFolder() + L"\\SESSION1\\main.exe", &started, [&](HANDLE session) {
        turns.RecordSession(start, session);
        turn.Release();
    });
    turn.Release();
    if (!started) {
        // Nothing ran: the learner and the caller of the program must know.
        rt::MsgBox(SessionNotStartedText(), MB_OK | MB_ICONEXCLAMATION);
        exitCode_ = kSessionNotStartedExitCode;
    }
    turn = turns.Take();
    // A later start ended this session and owns the folder now: its session
    // and its files are left to it.
    if (turns.IsLatestStart(start)) {
        // The clean-up removes a copy only together with its folder; a copy
        // from which nothing was extracted is this run's own.
        if (!started) {
            rt::ResumeNext([&] {
                if (!fso->FolderExists(GetTempFolder() + L"\\SESSION1"))
                    fso->DeleteFile(GetTempFolder() + L"\\SESSION1.zip", true);
            });
        }
        CleanSessions();
        turns.ForgetSession(start);
    }
    turn.Release();
    rt::Screen::SetMousePointer(rt::kPointerDefault);
    rt::DoEvents(2);
}

std::wstring frmMain::SessionNotStartedText() {
    std::wstring text =
        L"The session program could not be started:\r\n\r\n" + GetTempFolder() + L"SESSION1\\main.exe";
    // What the course publisher can mend, each on a line of its own.
    if (CodeModule::LibraryNotLoaded)
        text += L"\r\n\r\nunzip32.dll could not be loaded from the launcher's folder: " + rt::App::Path();
    if (!CodeModule::SettingsFileNotRead.empty())
        text += L"\r\n\r\nQOX.ini could not be read: " + CodeModule::SettingsFileNotRead;
    return text;
}

void frmMain::CopySessionArchive(rt::LazyFileSystemObject& fso, const std::wstring& source,
                                 const std::wstring& target) {
    // A course on a disc or a read-only share gives read-only copies; one left
    // by a run that never reached its clean-up must not stop every later start.
    auto clearReadOnly = [&] {
        int32_t attributes = fso->Attributes(target);
        if (attributes & rt::kAttributeReadOnly) fso->SetAttributes(target, attributes & ~rt::kAttributeReadOnly);
    };
    if (fso->FileExists(target)) clearReadOnly();
    fso->CopyFile(source, target, true);
    clearReadOnly();
}

void frmMain::EndFlashPlayers() {
    FindFlashWindow();
    for (int attempt = 0; attempt < kKillAttempts && !rt::Trim(modGen::FoundTitle).empty(); ++attempt) {
        std::wstring title = modGen::FoundTitle;
        KillWindowProcess(title);
        modGen::FoundTitle.clear();
        FindFlashWindow();
    }
}

void frmMain::UnzipArchive(const std::wstring& sArchive) {
    // Every error of the extraction is swallowed: the road goes on regardless.
    try {
        CGUnzipFiles unzip;
        unzip.SetZipFileName(sArchive);
        unzip.SetExtractDir(GetTempFolder());
        unzip.SetOverWriteFiles(true);
        unzip.SetHonorDirectories(true);
        rt::DoEvents();
        int32_t result = unzip.Unzip(L"", L"");
        if (result != 0) rt::MsgBox(unzip.GetLastMessage(), MB_OK);
    } catch (...) {
    }
}
