// Helpers that the test programs share: folders of the build, scratch folders,
// files, child processes and the user-interface driver for message boxes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qox::test {

// The source and build folders as Windows paths (Z:\...).
std::wstring SourceDir();
std::wstring BuildDir();
// The folder that receives the shipped files (QOX.exe, unzip32.dll).
std::wstring DistDir();
// The full path of the running test program.
std::wstring ThisExe();
// The folder of the running test program (the build's output folder of the
// test helpers).
std::wstring TestProgramFolder();
// A Linux path as Wine's Windows path (drive Z:).
std::wstring UnixToWindowsPath(const std::string& unixPath);
std::wstring TempFolder();  // GetTempPathW, ending with a backslash

// A folder made for one test and removed with everything in it afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& parent = L"");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Removes a file or a folder with everything in it; a folder link in it is
// removed itself, never followed.
void RemoveTree(const std::wstring& path);
// Makes `link` a link to the folder `target`: a symbolic link where this
// Windows makes one, else (Wine) a Unix symbolic link, which Wine shows as a
// folder with a reparse point. False when no link could be made.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Removes a folder link itself, never the folder it leads to.
void RemoveFolderLink(const std::wstring& link);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);
bool PathExists(const std::wstring& path);
// The short and the long form of an existing path; empty when Windows cannot give it.
std::wstring ShortForm(const std::wstring& path);
std::wstring LongForm(const std::wstring& path);
// UTF-8 bytes as text.
std::wstring FromUtf8(const std::string& bytes);

// Starts a program (command line as given) and returns its process handle, or
// NULL. The caller closes the handle.
HANDLE StartProcess(const std::wstring& commandLine, const std::wstring& currentDir = L"");
// Waits for a process and returns its exit code (-1 on time-out).
int32_t WaitExit(HANDLE process, DWORD timeoutMs);
// Runs a program to its end and returns its exit code (-1 when it did not start
// or did not end in time).
int32_t RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000,
                   const std::wstring& currentDir = L"");

// Under Wine: runs a Windows program as a Unix shell does ("wine <name>" in
// the program's folder), which starts a program at a path longer than
// CreateProcess takes, with the given variables in its environment. Returns
// its exit code; -1 when it could not be run or did not end within timeoutMs.
int32_t RunFromUnixShell(const std::wstring& program,
                         const std::vector<std::pair<std::string, std::wstring>>& variables, DWORD timeoutMs);

// The TMP variable of this process, from which Windows gives the temporary
// folder: Set changes it, and the value it had (or its absence) comes back
// when this goes.
class TmpVariable {
public:
    TmpVariable();
    ~TmpVariable();
    TmpVariable(const TmpVariable&) = delete;
    TmpVariable& operator=(const TmpVariable&) = delete;
    void Set(const std::wstring& folder);

private:
    std::optional<std::wstring> old_;
};

// Sets the work area (the screen less a taskbar) that this process sees, and
// puts the old one back when it goes.
class WorkAreaOfThisProcess {
public:
    explicit WorkAreaOfThisProcess(RECT area);
    ~WorkAreaOfThisProcess();
    WorkAreaOfThisProcess(const WorkAreaOfThisProcess&) = delete;
    WorkAreaOfThisProcess& operator=(const WorkAreaOfThisProcess&) = delete;

private:
    RECT old_{};
};

// What the user-interface driver saw of a message box.
struct BoxReport {
    bool found = false;
    std::wstring title, text, buttons, defaultButton;
    bool icon = false;
};

// Watches, from a second process, for a message box with the given title and
// presses a button (OK, Yes, No, Cancel, Close or none) once it shows.
class BoxAnswerer {
public:
    BoxAnswerer(const std::wstring& title, const std::wstring& button, DWORD timeoutMs = 20000);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;
    // Waits for the driver to finish and returns what it saw.
    BoxReport Finish();

private:
    HANDLE process_ = nullptr;
    std::wstring report_;
};

}  // namespace qox::test
