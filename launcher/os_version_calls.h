// The Windows calls behind the naming of the Windows version and the download
// folder, behind one interface so that tests can supply what Windows reports.
#pragma once

#include <windows.h>

#include <cstddef>

namespace launcher {

// The version records in their ANSI forms, as the launcher hands them over.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA is 156 bytes");
static_assert(offsetof(OSVERSIONINFOEXA, wSuiteMask) == 152, "wSuiteMask follows the service-pack numbers");
static_assert(offsetof(OSVERSIONINFOEXA, wProductType) == 154, "wProductType follows wSuiteMask");

class OsVersionCalls {
public:
    virtual ~OsVersionCalls() = default;
    // Takes either record, told apart by its dwOSVersionInfoSize.
    virtual BOOL GetVersionExA(OSVERSIONINFOA* info) = 0;
    virtual int GetSystemMetrics(int index) = 0;
    virtual HANDLE GetCurrentProcess() = 0;
    virtual BOOL IsWow64Process(HANDLE process, BOOL* wow64) = 0;
    virtual void GetNativeSystemInfo(SYSTEM_INFO* info) = 0;
    virtual void GetSystemInfo(SYSTEM_INFO* info) = 0;
    virtual BOOL GetProductInfo(DWORD major, DWORD minor, DWORD spMajor, DWORD spMinor, DWORD* type) = 0;
    virtual UINT GetWindowsDirectoryA(char* buffer, UINT size) = 0;
    virtual BOOL GetUserNameA(char* buffer, DWORD* size) = 0;
};

// Windows itself: each function bound by name at its first call.
OsVersionCalls& WindowsOsVersionCalls();

// The calls in use: Windows itself unless a test put others in place.
OsVersionCalls& CurrentOsVersionCalls();
// Tests put their own calls in place; null restores Windows itself.
void SetOsVersionCalls(OsVersionCalls* calls);

}  // namespace launcher
