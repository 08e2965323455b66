// Owning wrappers for Windows handles: one non-copyable type per handle kind.
#pragma once

#include <windows.h>

#include <utility>

namespace rt {

// A handle is valid when it is neither NULL nor INVALID_HANDLE_VALUE.
inline bool IsValidHandle(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Owns one handle of type T, with Traits supplying its empty value, its validity test and its
// close call. Copying is deleted so each handle is closed only once, and a move leaves the source
// holding Traits::Invalid().
template <class T, class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        // A self-move is skipped; otherwise reset closes this object's old handle before taking
        // the other's.
        if (this != &o) reset(std::exchange(o.h_, Traits::Invalid()));
        return *this;
    }
    T get() const { return h_; }
    bool valid() const { return Traits::IsValid(h_); }
    explicit operator bool() const { return valid(); }
    // Gives up ownership without closing, so the caller must close the returned handle.
    T release() { return std::exchange(h_, Traits::Invalid()); }
    // Closes the held handle only when it is valid, then takes h; calling reset() with no argument
    // just closes.
    void reset(T h = Traits::Invalid()) {
        if (Traits::IsValid(h_)) Traits::Close(h_);
        h_ = h;
    }

private:
    T h_ = Traits::Invalid();
};

struct KernelHandleTraits {
    // NULL is the empty value here, yet IsValid also rejects INVALID_HANDLE_VALUE, which
    // CreateFileW returns on failure.
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return IsValidHandle(h); }
    static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FindHandleTraits {
    // FindFirstFileW reports failure as INVALID_HANDLE_VALUE, so that is the empty value for find
    // handles.
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return IsValidHandle(h); }
    static void Close(HANDLE h) { ::FindClose(h); }
};
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static bool IsValid(HMODULE h) { return h != nullptr; }
    static void Close(HMODULE h) { ::FreeLibrary(h); }
};
struct GdiObjectTraits {
    static HGDIOBJ Invalid() { return nullptr; }
    static bool IsValid(HGDIOBJ h) { return h != nullptr; }
    static void Close(HGDIOBJ h) { ::DeleteObject(h); }
};

struct MappedViewTraits {
    static void* Invalid() { return nullptr; }
    static bool IsValid(void* view) { return view != nullptr; }
    static void Close(void* view) { ::UnmapViewOfFile(view); }
};

using Handle = UniqueHandle<HANDLE, KernelHandleTraits>;
using FindHandle = UniqueHandle<HANDLE, FindHandleTraits>;
using Module = UniqueHandle<HMODULE, ModuleTraits>;
using GdiObject = UniqueHandle<HGDIOBJ, GdiObjectTraits>;
// A view of a file mapping (MapViewOfFile).
using MappedView = UniqueHandle<void*, MappedViewTraits>;

// PROCESS_INFORMATION that closes both of its handles, the thread's first.
class ProcessInfo {
public:
    ProcessInfo() = default;
    ~ProcessInfo() { Close(); }
    ProcessInfo(const ProcessInfo&) = delete;
    ProcessInfo& operator=(const ProcessInfo&) = delete;
    // Closes any handles already held before handing out the structure for a call such as
    // CreateProcessW to fill, so reusing the object cannot leak them.
    PROCESS_INFORMATION* out() { Close(); return &pi_; }
    const PROCESS_INFORMATION& get() const { return pi_; }
    HANDLE process() const { return pi_.hProcess; }
    // The structure is zeroed afterwards, so a second Close, such as the destructor's, closes
    // nothing.
    void Close() {
        if (IsValidHandle(pi_.hThread)) ::CloseHandle(pi_.hThread);
        if (IsValidHandle(pi_.hProcess)) ::CloseHandle(pi_.hProcess);
        pi_ = PROCESS_INFORMATION{};
    }

private:
    PROCESS_INFORMATION pi_{};
};

}  // namespace rt
