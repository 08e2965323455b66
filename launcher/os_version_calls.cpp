// The Windows functions of the version naming, each bound by name at its
// first call.
#include "os_version_calls.h"

#include "win_bind.h"

namespace launcher {
namespace {

// Implements OsVersionCalls by handing each call straight to a Windows function, which a DllEntry
// member names by library and export. WindowsOsVersionCalls gives out a single function-local
// instance of this class. CurrentOsVersionCalls returns the object stored by SetOsVersionCalls
// when one is set, and that instance otherwise.
class WindowsCalls final : public OsVersionCalls {
public:
    BOOL GetVersionExA(OSVERSIONINFOA* info) override { return getVersionEx_.get()(info); }
    int GetSystemMetrics(int index) override { return getSystemMetrics_.get()(index); }
    HANDLE GetCurrentProcess() override { return getCurrentProcess_.get()(); }
    BOOL IsWow64Process(HANDLE process, BOOL* wow64) override { return isWow64Process_.get()(process, wow64); }
    void GetNativeSystemInfo(SYSTEM_INFO* info) override { getNativeSystemInfo_.get()(info); }
    void GetSystemInfo(SYSTEM_INFO* info) override { getSystemInfo_.get()(info); }
    BOOL GetProductInfo(DWORD major, DWORD minor, DWORD spMajor, DWORD spMinor, DWORD* type) override {
        return getProductInfo_.get()(major, minor, spMajor, spMinor, type);
    }
    UINT GetWindowsDirectoryA(char* buffer, UINT size) override { return getWindowsDirectory_.get()(buffer, size); }
    BOOL GetUserNameA(char* buffer, DWORD* size) override { return getUserName_.get()(buffer, size); }

private:
    // Each pointer type mirrors the parameters and result of the method above that forwards to it,
    // with the WINAPI calling convention.
    DllEntry<BOOL(WINAPI*)(OSVERSIONINFOA*)> getVersionEx_{"kernel32", "GetVersionExA"};
    DllEntry<int(WINAPI*)(int)> getSystemMetrics_{"user32", "GetSystemMetrics"};
    DllEntry<HANDLE(WINAPI*)()> getCurrentProcess_{"kernel32", "GetCurrentProcess"};
    DllEntry<BOOL(WINAPI*)(HANDLE, BOOL*)> isWow64Process_{"kernel32", "IsWow64Process"};
    DllEntry<void(WINAPI*)(SYSTEM_INFO*)> getNativeSystemInfo_{"kernel32", "GetNativeSystemInfo"};
    DllEntry<void(WINAPI*)(SYSTEM_INFO*)> getSystemInfo_{"kernel32", "GetSystemInfo"};
    DllEntry<BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*)> getProductInfo_{"kernel32", "GetProductInfo"};
    DllEntry<UINT(WINAPI*)(char*, UINT)> getWindowsDirectory_{"kernel32", "GetWindowsDirectoryA"};
    DllEntry<BOOL(WINAPI*)(char*, DWORD*)> getUserName_{"advapi32", "GetUserNameA"};
};

// The replacement set by SetOsVersionCalls. Nothing here deletes it, so its owner must keep it
// alive while it is set.
OsVersionCalls* g_current = nullptr;

}  // namespace

OsVersionCalls& WindowsOsVersionCalls() {
    // Built at the first call and shared by every later call until the program exits.
    static WindowsCalls calls;
    return calls;
}

// The pointer is read on each call, so a swap takes effect at the next call. A reference taken
// before the swap still names the old object.
OsVersionCalls& CurrentOsVersionCalls() { return g_current ? *g_current : WindowsOsVersionCalls(); }

void SetOsVersionCalls(OsVersionCalls* calls) { g_current = calls; }

}  // namespace launcher
