#include "modGen.h"

#include <optional>

#include "text.h"
#include "win_handles.h"

namespace modGen {

namespace {

// The statuses with which the Windows loader ends a process before its
// program runs: a missing library, a missing entry point, a bad image, a
// library whose start failed. A program that ran and then crashed ends with
// another status.
bool EndedByTheLoader(DWORD exitCode) {
    switch (exitCode) {
        case 0xC0000135:
        case 0xC0000139:
        case 0xC000007B:
        case 0xC0000142: return true;
        default: return false;
    }
}

}  // namespace

int32_t RunAndWait(const std::wstring& sPath, bool* started, const std::function<void(HANDLE process)>& onStart) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    rt::ProcessInfo process;
    // The path is both the application name, so that Windows runs exactly that
    // file and never searches a path with spaces for a shorter program, and
    // the command line that the program receives.
    // A path that the ANSI code page cannot hold would name another program
    // (the code page's nearest letters): such a program is not started.
    std::optional<std::string> exact = rt::ToAnsiExact(sPath);
    if (started) *started = false;
    if (!exact) return -1;
    std::string application = *exact;
    std::string commandLine = application;
    CreateProcessA(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                   nullptr, nullptr, &startup, process.out());
    const bool running = rt::IsValidHandle(process.process());
    if (started) *started = running;
    if (!running) return -1;
    if (onStart) onStart(process.process());
    DWORD waited = WaitForSingleObject(process.process(), INFINITE);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.process(), &exitCode)) exitCode = waited;
    else if (started && EndedByTheLoader(exitCode)) *started = false;
    return static_cast<int32_t>(exitCode);
}

}  // namespace modGen
