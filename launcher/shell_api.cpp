#include "shell_api.h"

#include "rt_error.h"
#include "win_handles.h"

namespace shell_api {
namespace {

ShellExecuteAFn& StandIn() {
    // Empty until SetShellExecuteA puts a function in; an empty std::function tests false.
    static ShellExecuteAFn fn;
    return fn;
}

// The address of one shell32 entry, looked up once; shell32 stays loaded for
// the program's life once an entry has been bound.
void* BindShell32(const char* entry) {
    static rt::Module shell32(LoadLibraryA("shell32.dll"));
    if (!shell32) rt::Raise(rt::kErrDllNotFound);
    FARPROC proc = GetProcAddress(shell32.get(), entry);
    if (!proc) rt::Raise(rt::kErrDllEntryPointNotFound);
    return reinterpret_cast<void*>(proc);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCmd) {
    if (StandIn()) return StandIn()(owner, operation, file, parameters, directory, showCmd);
    using Fn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    static Fn fn = reinterpret_cast<Fn>(BindShell32("ShellExecuteA"));
    return fn(owner, operation, file, parameters, directory, showCmd);
}

HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result) {
    using Fn = HINSTANCE(WINAPI*)(LPCSTR, LPCSTR, LPSTR);
    static Fn fn = reinterpret_cast<Fn>(BindShell32("FindExecutableA"));
    return fn(file, directory, result);
}

void SetShellExecuteA(ShellExecuteAFn standIn) { StandIn() = std::move(standIn); }

}  // namespace shell_api
