/*
 * Implements the helpers shared by the test programs, which run under Wine or Windows: build paths
 * on drive Z:, scratch folders, files, child processes, and a wrapper around the message-box
 * driver. Where Windows calls cannot make or remove a folder link under Wine, the code turns to
 * the Unix side. UnixPath asks Wine's kernel32 for a host path, and RunUnixProgram or a /bin/sh
 * script does the work, followed by polling. RemoveTree tries the Windows way first and uses rm
 * only while the name is still taken. BoxAnswerer starts the driver on construction, and Finish
 * waits for it and parses its report file.
 */
#include "qox_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fso.h"
#include "test_paths.h"
#include "win_handles.h"

namespace qox::test {

std::wstring UnixToWindowsPath(const std::string& unixPath) {
    std::wstring out = L"Z:";
    for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring SourceDir() { return UnixToWindowsPath(QOX_SOURCE_DIR_UNIX); }
std::wstring BuildDir() { return UnixToWindowsPath(QOX_BINARY_DIR_UNIX); }
std::wstring DistDir() { return UnixToWindowsPath(QOX_DIST_DIR_UNIX); }

std::wstring ThisExe() {
    // GetModuleFileNameW returns the number of characters copied without the terminator, so n
    // sizes the string exactly.
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    return std::wstring(buf, n);
}

std::wstring TestProgramFolder() {
    std::wstring exe = ThisExe();
    // Everything before the last backslash, so the folder comes back without a trailing backslash.
    return exe.substr(0, exe.find_last_of(L'\\'));
}

std::wstring TempFolder() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    return std::wstring(buf, n);
}

ScratchDir::ScratchDir(const std::wstring& parent) {
    std::wstring base = parent.empty() ? TempFolder() : parent + L"\\";
    // The process id and the counter keep names apart across scratch folders of this process and
    // of test processes running at the same time. On a clash the loop tries the next number; on
    // any other failure it stops, and path_ then names a folder that was never made.
    static unsigned counter = 0;
    for (;;) {
        path_ = base + L"qoxtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

namespace {

// Under Wine: the Unix path of a Windows path (whose last part need not exist).
std::string UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // wine_get_unix_file_name exists only under Wine, so a failed lookup means plain Windows, and
    // the empty result sends callers the Windows way.
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return "";
    char* unixPath = toUnix(path.c_str());
    if (unixPath == nullptr) return "";
    std::string out = unixPath;
    // The returned text lives on the process heap, and freeing it here is this function's job.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return out;
}

// Starts a program of the Unix host and waits until `done` holds (at most 20
// seconds): Wine starts a program that is not a Windows program as a Unix
// process, and its Windows process ends without waiting for it.
bool RunUnixProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::function<bool()>& done) {
    // Arguments are put in double quotes but not escaped, and they are widened byte by byte.
    std::wstring commandLine = UnixToWindowsPath(program);
    for (const std::string& a : arguments) commandLine += L" \"" + std::wstring(a.begin(), a.end()) + L"\"";
    RunProcess(commandLine, 20000);
    // This makes 400 polls of 50 ms, which is the 20 seconds. The final done() decides the result,
    // so a condition met just after the last poll still counts.
    for (int i = 0; i < 400 && !done(); ++i) Sleep(50);
    return done();
}

std::string Utf8(const std::wstring& text) {
    // The first call measures the UTF-8 length and the second fills the string. The explicit
    // length means no terminator is counted, and an empty text gives an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A text as one word of the Unix shell.
std::string ShellWord(const std::string& text) {
    std::string out = "'";
    // A single quote closes the word, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool IsFolderLink(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    // Both bits must be set: a plain folder does not count, and neither does a link to a file.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    // A reported success is checked by the attributes, since a success alone is not taken as
    // proof.
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        IsFolderLink(link))
        return true;
    // Wine 8 reports success without making a link.
    std::string unixLink = UnixPath(link), unixTarget = UnixPath(target);
    // UnixPath resolves only under Wine, so on plain Windows a failed CreateSymbolicLinkW ends
    // here with false.
    if (unixLink.empty() || unixTarget.empty()) return false;
    // The command is ln -s target link. It is done once Windows sees the name as a folder with a
    // reparse point.
    return RunUnixProgram("/bin/ln", {"-s", unixTarget, unixLink}, [&] { return IsFolderLink(link); });
}

void RemoveFolderLink(const std::wstring& link) {
    // Wine removes a Unix link's target, not the link, when a Windows
    // program asks; the link goes the Unix way.
    std::string unixLink = UnixPath(link);
    // With no Unix path, as on plain Windows, RemoveDirectoryW removes the directory link itself
    // and leaves its target.
    if (!unixLink.empty())
        RunUnixProgram("/bin/rm", {"-f", unixLink}, [&] { return !PathExists(link); });
    else
        RemoveDirectoryW(link.c_str());
}

int32_t RunFromUnixShell(const std::wstring& program,
                         const std::vector<std::pair<std::string, std::wstring>>& variables, DWORD timeoutMs) {
    const std::wstring longProgram = L"\\\\?\\" + program;
    const std::string unixProgram = UnixPath(longProgram);
    if (unixProgram.empty()) return -1;
    static unsigned counter = 0;
    const std::wstring base = TempFolder() + L"qox-unix-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
    const std::wstring script = base + L".sh", code = base + L".code";
    const std::string unixCode = UnixPath(code);
    // The script changes to the program's folder and starts the program by its bare name. This
    // keeps the command that wine gets short however deep the folder is.
    const size_t slash = unixProgram.find_last_of('/');
    std::string text = "cd " + ShellWord(unixProgram.substr(0, slash)) + " || exit 1\n";
    for (const auto& [name, value] : variables) text += "export " + name + "=" + ShellWord(Utf8(value)) + "\n";
    text += "wine " + ShellWord(unixProgram.substr(slash + 1)) + " 2>/dev/null\n";
    // The exit code is written to a .part file and then renamed, so the poll below never reads a
    // half-written number.
    text += "echo $? >" + ShellWord(unixCode + ".part") + " && mv " + ShellWord(unixCode + ".part") + " " +
            ShellWord(unixCode) + "\n";
    WriteFileBytes(script, text);
    const std::string unixScript = UnixPath(script);
    RunProcess(UnixToWindowsPath("/bin/sh") + L" \"" + std::wstring(unixScript.begin(), unixScript.end()) + L"\"",
               20000);
    // The script's own process may return before the program ends, so the code file is polled for
    // up to timeoutMs.
    for (DWORD waited = 0; waited < timeoutMs && !PathExists(code); waited += 50) Sleep(50);
    // The code file holds the shell's $? text, so a file "7\n" gives 7. If no file appears in
    // time, the result is -1, the same as a failed start.
    int32_t result = PathExists(code) ? std::atoi(ReadFileBytes(code).c_str()) : -1;
    DeleteFileW(script.c_str());
    DeleteFileW(code.c_str());
    return result;
}

namespace {

// Removes what Windows can see of a tree: read-only files and folders, folder
// links (never followed) and paths of any length.
void RemoveTreeTheWindowsWay(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    // A name that is absent needs no work.
    if (a == INVALID_FILE_ATTRIBUTES) return;
    // Links are checked before anything else, so the recursion never descends into a link and
    // deletes what it leads to.
    if (IsFolderLink(path)) {
        RemoveFolderLink(path);
        return;
    }
    // The read-only attribute is cleared first, because DeleteFileW and RemoveDirectoryW refuse
    // read-only entries.
    SetFileAttributesW(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    rt::FindHandle h(FindFirstFileW((path + L"\\*").c_str(), &fd));
    if (h) {
        do {
            std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..") RemoveTreeTheWindowsWay(path + L"\\" + n);
        } while (FindNextFileW(h.get(), &fd));
    }
    h.reset();
    RemoveDirectoryW(path.c_str());
}

// Whether something bears the name. Under Wine a Unix link whose target is
// gone is invisible to Windows, yet it takes its name: a folder cannot be
// made there ("File exists").
bool NameTaken(const std::wstring& path) {
    if (PathExists(path)) return true;
    // With no Unix path, as on plain Windows, a name that Windows cannot see counts as free.
    if (UnixPath(path).empty()) return false;
    // The check works by trying to make a folder. If that succeeds, the name was free, and the
    // test folder is removed at once.
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        RemoveDirectoryW(path.c_str());
        return false;
    }
    return GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

void RemoveTree(const std::wstring& path) {
    // The Windows pass, the name check and rm all act on this one converted path.
    const std::wstring longPath = rt::LongPathForm(path);
    RemoveTreeTheWindowsWay(longPath);
    // This stops here when the Windows pass left nothing, including no hidden Unix link holding
    // the name.
    if (!NameTaken(longPath)) return;
    // What Windows cannot see or remove (under Wine: a link whose target is
    // gone, anywhere in the tree) goes the Unix way; rm never follows a link.
    const std::string unixPath = UnixPath(longPath);
    // After rm, this polls until NameTaken turns false, for at most 20 seconds.
    if (!unixPath.empty()) RunUnixProgram("/bin/rm", {"-rf", unixPath}, [&] { return !NameTaken(longPath); });
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // The trunc mode replaces any old content. A file that cannot be opened is not reported as an
    // error; nothing is written.
    std::ofstream f(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::wstring& path) {
    // A file that cannot be opened yields an empty string, because nothing is read into s.
    std::ifstream f(std::filesystem::path(path), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ShortForm(const std::wstring& path) {
    wchar_t buffer[1024];
    DWORD n = GetShortPathNameW(path.c_str(), buffer, 1024);
    // A result of 1024 or more is the buffer size Windows needs, not a count of characters copied.
    // That case and 0 both give an empty string.
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : L"";
}

std::wstring LongForm(const std::wstring& path) {
    wchar_t buffer[1024];
    DWORD n = GetLongPathNameW(path.c_str(), buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : L"";
}

std::wstring FromUtf8(const std::string& bytes) {
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

HANDLE StartProcess(const std::wstring& commandLine, const std::wstring& currentDir) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = commandLine;
    // CreateProcessW may write into its command line, so it gets a copy. Handles are not
    // inherited.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &si, &pi))
        return nullptr;
    // Only the process handle is returned, so the thread handle is closed here and does not leak.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

int32_t WaitExit(HANDLE process, DWORD timeoutMs) {
    // A failed wait also gives -1, as does a process whose own exit code is -1.
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int32_t>(code);
}

int32_t RunProcess(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& currentDir) {
    HANDLE p = StartProcess(commandLine, currentDir);
    if (!p) return -1;
    int32_t code = WaitExit(p, timeoutMs);
    // A process still running at the time-out is ended, so it does not outlive the call.
    if (code == -1) TerminateProcess(p, 1);
    CloseHandle(p);
    return code;
}

TmpVariable::TmpVariable() {
    // With no buffer, the call returns the size needed, terminator included. A result of 0 means
    // TMP is unset, and old_ stays empty, so the destructor removes TMP again.
    DWORD n = GetEnvironmentVariableW(L"TMP", nullptr, 0);
    if (n == 0) return;
    std::wstring value(n, L'\0');
    // The second call returns the length without the terminator, which trims the string to the
    // value.
    value.resize(GetEnvironmentVariableW(L"TMP", value.data(), n));
    old_ = std::move(value);
}

// A null value deletes TMP.
TmpVariable::~TmpVariable() { SetEnvironmentVariableW(L"TMP", old_ ? old_->c_str() : nullptr); }

void TmpVariable::Set(const std::wstring& folder) { SetEnvironmentVariableW(L"TMP", folder.c_str()); }

WorkAreaOfThisProcess::WorkAreaOfThisProcess(RECT area) {
    // The current area is saved before the change, so the destructor can put it back.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &old_, 0);
    // No change notice; under Wine the setting holds for this process only.
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0);
}

WorkAreaOfThisProcess::~WorkAreaOfThisProcess() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &old_, 0); }

BoxAnswerer::BoxAnswerer(const std::wstring& title, const std::wstring& button, DWORD timeoutMs) {
    static unsigned counter = 0;
    report_ = TempFolder() + L"qox-box-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++counter) + L".txt";
    // Any old report with the same name is deleted, so Finish cannot read a stale one.
    DeleteFileW(report_.c_str());
    std::wstring driver = BuildDir() + L"\\tests\\support\\qox_uidriver.exe";
    // The title and the report path are quoted, but the button and the time-out are not. If the
    // start fails, process_ stays null, and Finish then reports nothing found.
    process_ = StartProcess(L"\"" + driver + L"\" \"" + title + L"\" " + button + L" \"" + report_ + L"\" " +
                            std::to_wstring(timeoutMs));
}

BoxAnswerer::~BoxAnswerer() {
    if (process_) {
        // A driver that is still waiting gets ended, so a test that never calls Finish does not
        // leave it running.
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    DeleteFileW(report_.c_str());
}

namespace {
// Undoes the driver's escapes of backslash, CR and LF.
std::wstring Unescape(const std::wstring& v) {
    std::wstring out;
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end is kept as it is. Otherwise the character after a backslash
        // is decoded: r gives CR, n gives LF.
        if (v[i] == L'\\' && i + 1 < v.size()) {
            wchar_t c = v[++i];
            // Any other escaped character stands for itself, which is how a doubled backslash
            // becomes one.
            out += c == L'r' ? L'\r' : c == L'n' ? L'\n' : c;
        } else {
            out += v[i];
        }
    }
    return out;
}
}  // namespace

BoxReport BoxAnswerer::Finish() {
    BoxReport r;
    if (!process_) return r;
    // The driver exits with 0 only when it found and answered the box. A time-out (1), misuse (2),
    // or no end within 60 seconds leaves found false.
    if (WaitExit(process_, 60000) != 0) return r;
    std::wistringstream lines(FromUtf8(ReadFileBytes(report_)));
    std::wstring line;
    // Lines without = are skipped, and unknown keys are ignored. Splitting at the first = keeps
    // any later = as part of the value.
    while (std::getline(lines, line)) {
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        std::wstring key = line.substr(0, eq), value = line.substr(eq + 1);
        value = Unescape(value);
        if (key == L"title") r.title = value;
        else if (key == L"text") r.text = value;
        else if (key == L"buttons") r.buttons = value;
        else if (key == L"default") r.defaultButton = value;
        else if (key == L"icon") r.icon = value == L"1";
    }
    // found reflects only the driver's success. If the report file could not be read, found is
    // still true while every field stays empty.
    r.found = true;
    return r;
}

}  // namespace qox::test
