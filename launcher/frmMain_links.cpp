// The course menu's links: the shell-open routine, the document links and the
// session links of sessions 2 to 6, in the order of the window's routines.
#include <string>

#include "app.h"
#include "events.h"
#include "frmMain.h"
#include "fso.h"
#include "modGen.h"
#include "msgbox.h"
#include "rt_error.h"
#include "shell_api.h"
#include "text.h"

namespace {

// The course documents, one per row of the menu, in the application folder.
const wchar_t* const kDocuments[6] = {
    L"Introduction_to_Project_Management_Package_1.pdf",
    L"Project_Constraints_and_Assessment_Package_2.pdf",
    L"COST_MANAGEMENT_AND_BUDGETING_Package_3.pdf",
    L"PROJECT_MONITORING_AND_CONTROL_Package_4.pdf",
    L"Project_EvaluationPackage5.pdf",
    L"Project_Sustainability_and_Risk_Management_Package6.pdf",
};

// Why the shell refused a request: the run time's error number and text for
// each failure result 0 to 32 that ShellExecuteA documents.
struct ShellFailure {
    int32_t number;
    const wchar_t* description;
};

ShellFailure ShellFailureFor(int32_t result) {
    // Results without a number of their own carry the application-defined
    // error base (hex 80040000) + 1048 + the result.
    const int32_t start = -2147220456 + result;
    switch (result) {
        case 0: return {7, L"Out of memory"};
        case 2: return {53, L"File not found"};
        case 3: return {76, L"Path not found"};
        case 5: return {75, L"Path/file access error"};
        case 8: return {7, L"Out of memory"};
        case 11: return {start, L"The executable file is invalid or corrupt"};
        case 26: return {75, L"A sharing violation occurred."};
        case 27: return {start, L"This file type does not have a valid file association."};
        case 28: return {286, L"The file could not be opened due to time out. Please try again in a moment."};
        case 29:
            return {285, L"The file could not be opened because the DDE transaction failed. Please try again in a "
                         L"moment."};
        case 30:
            return {285, L"The file could not be opened because the target application is busy. Please try again "
                         L"in a moment."};
        case 31: return {start, L"No application is associated with this file type."};
        case 32: return {48, L"The specified dynamic-link library was not found."};
        default: return {start, L"An error occurred occurred whilst trying to open or print the selected file."};
    }
}

// The shell's answer read as a 32-bit signed integer, as the launcher always has.
int32_t ShellResult(HINSTANCE result) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(result));
}

// Whether an ordinary file (not hidden, not a system file, not a folder)
// matches the path, as the run time's file search with no attributes answers.
bool OrdinaryFileExists(const std::wstring& path) {
    WIN32_FIND_DATAA found;
    rt::FindHandle search(FindFirstFileA(rt::ToAnsi(path).c_str(), &found));
    if (!search) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return false;
        rt::RaiseWin32(error);
    }
    constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    do {
        if (!(found.dwFileAttributes & kNotOrdinary)) return true;
    } while (FindNextFileA(search.get(), &found));
    return false;
}

}  // namespace

bool frmMain::ShellEx(const std::wstring& sFile, int32_t eShowCmd, const std::wstring& sParameters,
                      const std::wstring& sDefaultDir) {
    std::wstring operation = L"open";
    int32_t owner = 0;
    return ShellEx(sFile, eShowCmd, sParameters, sDefaultDir, operation, owner);
}

bool frmMain::ShellEx(const std::wstring& sFile, int32_t eShowCmd, const std::wstring& sParameters,
                      const std::wstring& sDefaultDir, std::wstring& sOperation, int32_t& Owner) {
    // Programs are started hidden; this only reaches the shell when parameters
    // or a working folder are given.
    if (rt::Contains(rt::UCase(sFile), L".EXE")) eShowCmd = SW_HIDE;

    // From here on errors only get recorded: the caller learns of a refusal
    // through the result and the run time's current error.
    int32_t result = 0;
    rt::ResumeNext([&] {
        HWND owner = reinterpret_cast<HWND>(static_cast<intptr_t>(Owner));
        std::string operation = rt::ToAnsi(sOperation);
        std::string file = rt::ToAnsi(sFile);
        HINSTANCE answer;
        if (!sParameters.empty() || !sDefaultDir.empty()) {
            answer = shell_api::ShellExecuteA(owner, operation.c_str(), file.c_str(), rt::ToAnsi(sParameters).c_str(),
                                              rt::ToAnsi(sDefaultDir).c_str(), eShowCmd);
        } else {
            answer = shell_api::ShellExecuteA(owner, operation.c_str(), file.c_str(), "", "", SW_SHOWNORMAL);
        }
        sOperation = rt::FromAnsi(operation);
        result = ShellResult(answer);
    });
    if (result < 0 || result > 32) return true;

    ShellFailure failure = ShellFailureFor(result);
    rt::ResumeNext([&] { rt::Raise(failure.number, rt::App::EXEName() + L".GShell", failure.description); });
    return false;
}

void frmMain::RunPDF(std::wstring& sFile) {
    // The "\" goes in even after a drive root's own; Windows reads "\\" as one.
    sFile = rt::App::Path() + L"\\" + sFile;

    char program[260] = {};
    std::string file = rt::ToAnsi(sFile);
    shell_api::FindExecutableA(file.c_str(), "", program);
    sFile = rt::FromAnsi(file);

    if (std::string_view(program, sizeof program).find('\\') != std::string_view::npos) {
        shell_api::ShellExecuteA(hwnd(), "Open", file.c_str(), "", "c:\\", SW_SHOWNORMAL);
        sFile = rt::FromAnsi(file);
        return;
    }
    if (OrdinaryFileExists(sFile)) {
        rt::MsgBox(L"You don't have Acrobat Reader to view PDF File on your machine. Please Install it first!",
                   MB_ICONEXCLAMATION);
    } else {
        rt::MsgBox(L"File Does Not Exist!", MB_ICONEXCLAMATION, L"File Not Found!");
    }
}

namespace {

// The document link of one row: the busy pointer around RunPDF.
void DocumentLink(frmMain& form, int row) {
    rt::Screen::SetMousePointer(rt::kPointerHourglass);
    rt::DoEvents(2);
    std::wstring document = kDocuments[row - 1];
    form.RunPDF(document);
    rt::Screen::SetMousePointer(rt::kPointerDefault);
    rt::DoEvents(2);
}

}  // namespace

void frmMain::lblPDF2_Click() { DocumentLink(*this, 2); }
void frmMain::lblPDF3_Click() { DocumentLink(*this, 3); }
void frmMain::lblPDF4_Click() { DocumentLink(*this, 4); }
void frmMain::lblPDF5_Click() { DocumentLink(*this, 5); }
void frmMain::lblPDF6_Click() { DocumentLink(*this, 6); }

void frmMain::lblS2_Click() { RunSessionLink(2); }
void frmMain::lblS3_Click() { RunSessionLink(3); }
void frmMain::lblS4_Click() { RunSessionLink(4); }
void frmMain::lblS5_Click() { RunSessionLink(5); }
void frmMain::lblS6_Click() { RunSessionLink(6); }

void frmMain::RunSessionLink(int session) {
    const std::wstring n = std::to_wstring(session);
    rt::LazyFileSystemObject fso;
    rt::Screen::SetMousePointer(rt::kPointerHourglass);
    rt::DoEvents(2);
    RequireUsableTempFolder();
    if (fso->FolderExists(GetTempFolder() + L"\\SESSION" + n)) {
        // Any running session program may hold files of the old folder.
        EndFlashPlayers();
        rt::DoEvents(2);
        fso->DeleteFolder(GetTempFolder() + L"\\SESSION" + n, true);
        rt::DoEvents(2);
    }
    // The launcher never writes this name itself; a copy found there is stale.
    if (fso->FileExists(GetTempFolder() + L"\\QOXSESS" + n + L".bak"))
        fso->DeleteFile(GetTempFolder() + L"\\QOXSESS" + n + L".bak", true);
    rt::DoEvents(1);
    CopySessionArchive(fso, rt::App::Path() + L"\\QOXSESS" + n + L".bak", GetTempFolder() + L"\\SESSION" + n + L".zip");
    UnzipArchive(GetTempFolder() + L"SESSION" + n + L".zip");
    // The session runs on its own: no wait, and its folder stays until the
    // clean-up of all sessions.
    std::string program = rt::ToAnsi(GetTempFolder() + L"\\SESSION" + n + L"\\main.exe");
    shell_api::ShellExecuteA(hwnd(), "Open", program.c_str(), "", "", SW_SHOWNORMAL);
    rt::Screen::SetMousePointer(rt::kPointerDefault);
    rt::DoEvents(2);
}

void frmMain::LaunchSession1() {
    rt::LazyFileSystemObject fso;
    rt::Screen::SetMousePointer(rt::kPointerHourglass);
    rt::DoEvents(2);
    RequireUsableTempFolder();
    if (fso->FolderExists(GetTempFolder() + L"/SESSION1")) {
        // One search and at most one termination; FoundTitle keeps its value.
        FindFlashWindow();
        if (!rt::Trim(modGen::FoundTitle).empty()) {
            std::wstring title = modGen::FoundTitle;
            KillWindowProcess(title);
        }
        fso->DeleteFolder(GetTempFolder() + L"\\SESSION1", true);
        rt::DoEvents(2);
    }
    // The bare name is looked up in the current folder, not the application folder.
    UnzipArchive(L"QOXSESS1.bak");
    std::string program = rt::ToAnsi(GetTempFolder() + L"\\SESSION1\\main.exe");
    shell_api::ShellExecuteA(hwnd(), "Open", program.c_str(), "", "", SW_SHOWNORMAL);
    rt::Screen::SetMousePointer(rt::kPointerDefault);
    rt::DoEvents(2);
}

void frmMain::lblPDF1_Click() { DocumentLink(*this, 1); }
