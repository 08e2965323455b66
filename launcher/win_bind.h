// Windows functions bound by name at their first call, as the launcher's
// declarations of them are: a Windows without a function meets the lack only
// on the path that calls it, as a run-time error.
#pragma once

#include <windows.h>

#include <string>

#include "rt_error.h"
#include "text.h"

namespace launcher {

template <class Fn>
class DllEntry {
public:
    // dll without extension ("kernel32"), as the error text names it.
    DllEntry(const char* dll, const char* name) : dll_(dll), name_(name) {}
    DllEntry(const DllEntry&) = delete;
    DllEntry& operator=(const DllEntry&) = delete;

    // The function's address; raises error 53 when the library cannot be
    // loaded and error 453 when it has no such entry.
    Fn get() {
        if (fn_ == nullptr) Bind();
        return fn_;
    }

private:
    void Bind() {
        // The system libraries stay loaded for the program's whole life, so
        // the module is never freed.
        HMODULE module = GetModuleHandleA(dll_);
        if (module == nullptr) module = LoadLibraryA(dll_);
        if (module == nullptr)
            rt::Raise(rt::kErrFileNotFound, L"", L"File not found: " + rt::FromAnsi(dll_));
        FARPROC proc = GetProcAddress(module, name_);
        if (proc == nullptr)
            rt::Raise(rt::kErrDllEntryPointNotFound, L"",
                      L"Can't find DLL entry point " + rt::FromAnsi(name_) + L" in " + rt::FromAnsi(dll_));
        fn_ = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
    }

    const char* dll_;
    const char* name_;
    Fn fn_ = nullptr;
};

}  // namespace launcher
