#include "modGen.h"

#include "text.h"
#include "win_handles.h"

namespace modGen {

int32_t RunAndWait(const std::wstring& sPath, bool* started) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    rt::ProcessInfo process;
    // The path is both the application name, so that Windows runs exactly that
    // file and never searches a path with spaces for a shorter program, and
    // the command line that the program receives.
    std::string application = rt::ToAnsi(sPath);
    std::string commandLine = application;
    CreateProcessA(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                   nullptr, nullptr, &startup, process.out());
    const bool running = rt::IsValidHandle(process.process());
    if (started) *started = running;
    if (!running) return -1;
    DWORD waited = WaitForSingleObject(process.process(), INFINITE);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.process(), &exitCode)) exitCode = waited;
    return static_cast<int32_t>(exitCode);
}

}  // namespace modGen
