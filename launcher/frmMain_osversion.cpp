// The naming of the Windows version and the download folder.
#include <algorithm>
#include <string>

#include "CodeModule.h"
#include "frmMain.h"
#include "os_version_calls.h"
#include "rt_error.h"
#include "text.h"

namespace {

// Every failed version query below raises this number, so both GetOSVersion and GetDownloadFolder
// can end in a run-time error.
constexpr int32_t kErrVersionQuery = -1;

constexpr int kSmTabletPc = 86, kSmMediaCenter = 87, kSmStarter = 88, kSmServerR2 = 89;
constexpr WORD kArchX86 = 0, kArchItanium = 6, kArchX64 = 9;
constexpr BYTE kNtWorkstation = 1;
constexpr WORD kSuiteEnterprise = 0x2, kSuiteDatacenter = 0x80, kSuitePersonal = 0x200, kSuiteBlade = 0x400,
               kSuiteStorageServer = 0x2000, kSuiteComputeServer = 0x4000;

// GetOSVersion's first query fills only the basic structure, so this second query passes the
// extended size to get the product type and suite mask.
OSVERSIONINFOEXA ReadExtendedVersion(launcher::OsVersionCalls& os) {
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    if (!os.GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) rt::Raise(kErrVersionQuery);
    return ex;
}

// The machine's processor architecture, also when the launcher runs under
// WOW64.
WORD ProcessorArchitecture(launcher::OsVersionCalls& os) {
    // A failed WOW64 check raises. Under WOW64 the native call is used, because the plain call
    // reports the emulated architecture rather than the machine's.
    BOOL wow64 = FALSE;
    if (!os.IsWow64Process(os.GetCurrentProcess(), &wow64)) rt::Raise(kErrVersionQuery);
    SYSTEM_INFO info{};
    if (wow64) os.GetNativeSystemInfo(&info);
    else os.GetSystemInfo(&info);
    return info.wProcessorArchitecture;
}

// The build number comes from the low word only; for example, 0x040A07CE with minor version 10
// gives build 1998, which names Windows 98. Builds below the first listed one and unknown minor
// versions give empty text.
std::wstring Windows9xName(const OSVERSIONINFOA& v) {
    DWORD build = v.dwBuildNumber & 0xFFFF;  // the high word holds the version here
    switch (v.dwMinorVersion) {
        case 0:
            if (build == 950) return L"Windows 95";
            if (build > 950 && build <= 1080) return L"Windows 95 SP1";
            if (build > 1080) return L"Windows 95 OSR2";
            return L"";
        case 10:
            if (build == 1998) return L"Windows 98";
            if (build > 1998 && build < 2183) return L"Windows 98 SP1";
            if (build >= 2183) return L"Windows 98 SE";
            return L"";
        case 90: return L"Windows ME";
        default: return L"";
    }
}

// Datacenter is tested before Enterprise, so a suite mask with both bits names Datacenter.
std::wstring Windows2000Name(const OSVERSIONINFOEXA& ex) {
    if (ex.wProductType == kNtWorkstation) return L"Windows 2000 Professional";
    if (ex.wSuiteMask & kSuiteDatacenter) return L"Windows 2000 Datacenter Server";
    if (ex.wSuiteMask & kSuiteEnterprise) return L"Windows 2000 Advanced Server";
    return L"Windows 2000 Server";
}

// The metrics are tested in order, so a machine that reports both Media Center and Tablet PC is
// named Media Center.
std::wstring WindowsXpName(launcher::OsVersionCalls& os, const OSVERSIONINFOEXA& ex) {
    if (os.GetSystemMetrics(kSmMediaCenter)) return L"Windows XP Media Center Edition";
    if (os.GetSystemMetrics(kSmStarter)) return L"Windows XP Starter Edition";
    if (os.GetSystemMetrics(kSmTabletPc)) return L"Windows XP Tablet PC Edition";
    if (ex.wSuiteMask & kSuitePersonal) return L"Windows XP Home Edition";
    return L"Windows XP Professional";
}

// Itanium with neither the Datacenter nor the Enterprise bit gives empty text. On other
// architectures, Compute Cluster is tested first and Web (the blade bit) last before Standard.
std::wstring Server2003Edition(WORD arch, WORD suite) {
    if (arch == kArchItanium) {
        if (suite & kSuiteDatacenter) return L"Datacenter Edition for Itanium-based Systems";
        if (suite & kSuiteEnterprise) return L"Enterprise Edition for Itanium-based Systems";
        return L"";
    }
    if (arch == kArchX64) {
        if (suite & kSuiteDatacenter) return L"Datacenter x64 Edition";
        if (suite & kSuiteEnterprise) return L"Enterprise x64 Edition";
        return L"Standard x64 Edition";
    }
    if (suite & kSuiteComputeServer) return L"Compute Cluster Edition";
    if (suite & kSuiteDatacenter) return L"Datacenter Edition";
    if (suite & kSuiteEnterprise) return L"Enterprise Edition";
    if (suite & kSuiteBlade) return L"Web Edition";
    return L"Standard Edition";
}

// Storage Server is chosen only when the suite mask equals that single bit. The edition is
// appended for any product type other than workstation; for example, an x64 server with the
// enterprise bit gives "Windows Server 2003, Enterprise x64 Edition".
std::wstring Server2003Name(launcher::OsVersionCalls& os, const OSVERSIONINFOEXA& ex) {
    WORD arch = ProcessorArchitecture(os);
    std::wstring name;
    if (os.GetSystemMetrics(kSmServerR2)) name = L"Windows Server 2003 R2, ";
    else if (ex.wSuiteMask == kSuiteStorageServer) name = L"Windows Storage Server 2003";
    else if (arch == kArchX64 && ex.wProductType == kNtWorkstation) name = L"Windows XP Professional x64 Edition";
    else name = L"Windows Server 2003, ";
    if (ex.wProductType != kNtWorkstation) name += Server2003Edition(arch, ex.wSuiteMask);
    return name;
}

// The minor version picks 2000, XP or 2003; any other minor version gives empty text.
std::wstring Windows5Name(launcher::OsVersionCalls& os) {
    OSVERSIONINFOEXA ex = ReadExtendedVersion(os);
    switch (ex.dwMinorVersion) {
        case 0: return Windows2000Name(ex);
        case 1: return WindowsXpName(os, ex);
        case 2: return Server2003Name(os, ex);
        default: return L"";
    }
}

// Product types not listed, including 0, give empty text.
std::wstring Windows6Edition(DWORD productType) {
    switch (productType) {
        case 1: return L"Ultimate Edition";
        case 2: return L"Home Basic Edition";
        case 3: return L"Home Premium Edition";
        case 4: return L"Enterprise Edition";
        case 6: return L"Business Edition";
        case 7: return L"Standard Edition";
        case 8: return L"Datacenter Edition";
        case 9: return L"Small Business Server";
        case 10: return L"Enterprise Edition";
        case 11: return L"Starter Edition";
        case 12: return L"Datacenter Edition (core installation)";
        case 13: return L"Standard Edition (core installation)";
        case 14: return L"Enterprise Edition (core installation)";
        case 15: return L"Enterprise Edition for Itanium-based Systems";
        case 17: return L"Web Server Edition";
        case 18: return L"Cluster Server Edition";
        case 25: return L"Small Business Server Premium Edition";
        default: return L"";
    }
}

// Every 6.x workstation is named Vista whatever its minor version. With no edition the name keeps
// its trailing space, as in "Windows Vista , 64-bit". Itanium gets no bitness suffix.
std::wstring Windows6Name(launcher::OsVersionCalls& os) {
    OSVERSIONINFOEXA ex = ReadExtendedVersion(os);
    std::wstring name = ex.wProductType == kNtWorkstation ? L"Windows Vista " : L"Windows Server 2008 ";
    // Asked for 6.0 whatever the running version is; a call that writes
    // nothing leaves 0, which names no edition.
    DWORD productType = 0;
    os.GetProductInfo(6, 0, 0, 0, &productType);
    name += Windows6Edition(productType);
    WORD arch = ProcessorArchitecture(os);
    if (arch == kArchX64) name += L", 64-bit";
    else if (arch == kArchX86) name += L", 32-bit";
    return name;
}

}  // namespace

// The platform id and major version choose the naming routine. An unknown platform, or an NT major
// version other than 3 to 6, leaves the name empty, and only a service pack part can follow.
std::wstring frmMain::GetOSVersion() {
    launcher::OsVersionCalls& os = launcher::CurrentOsVersionCalls();
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!os.GetVersionExA(&v)) rt::Raise(kErrVersionQuery);

    std::wstring name;
    switch (v.dwPlatformId) {
        case 0: name = L"Windows 3.1"; break;
        case 1: name = Windows9xName(v); break;
        case 2:
            switch (v.dwMajorVersion) {
                case 3: name = L"Windows NT 3.x"; break;
                case 4: name = L"Windows NT 4.x"; break;
                case 5: name = Windows5Name(os); break;
                case 6: name = Windows6Name(os); break;
                default: break;
            }
            break;
        case 3: name = L"Windows CE"; break;
        default: break;
    }

    // When this text is empty, nothing is appended to the name.
    std::wstring servicePack = rt::AnsiBytesToText(v.szCSDVersion, sizeof v.szCSDVersion);
    if (!servicePack.empty()) name += L" (" + servicePack + L")";
    return name;
}

// Stores the folder that session files are downloaded to in CodeModule::DownloadFolder. For
// example, with the Windows folder C:\WINDOWS and no Vista, the folder is C:\Windows\Temp\. Under
// Vista with user name X it is C:\Users\X\Downloads\, with the name in upper case.
void frmMain::GetDownloadFolder() {
    launcher::OsVersionCalls& os = launcher::CurrentOsVersionCalls();
    constexpr UINT kBufferChars = 255;

    std::string windowsBuffer(kBufferChars, '\0');
    UINT n = os.GetWindowsDirectoryA(windowsBuffer.data(), kBufferChars);
    // A folder that does not fit leaves the whole buffer as Windows left it.
    std::wstring windowsFolder = n == 0 ? L"" : rt::FromAnsi(std::string_view(windowsBuffer).substr(0, n));

    std::wstring userName;
    std::string userBuffer(kBufferChars, '\0');
    // One character is held back from the buffer. The name is cut at its first NUL, and a failed
    // call leaves the user name empty.
    DWORD userSize = kBufferChars - 1;
    if (os.GetUserNameA(userBuffer.data(), &userSize) > 0)
        userName = rt::UCase(rt::FromAnsi(userBuffer.substr(0, userBuffer.find('\0'))));

    // GetOSVersion's run-time error propagates from here, and then no folder is stored.
    bool vista = rt::Contains(rt::UCase(GetOSVersion()), L"VISTA");
    // The drive is simply the first three characters of the Windows folder, such as "C:\".
    std::wstring drive = windowsFolder.substr(0, 3);
    std::wstring folder;
    // An empty Windows folder stores an empty folder. Under Vista with no user name, the drive
    // root is stored.
    if (windowsFolder.empty()) folder = L"";
    else if (!vista) folder = drive + L"Windows\\Temp\\";
    else if (userName.empty()) folder = drive;
    else folder = drive + L"Users\\" + userName + L"\\Downloads\\";
    CodeModule::DownloadFolder = folder;
}
