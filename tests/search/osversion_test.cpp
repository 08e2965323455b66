// The naming of the Windows version (GetOSVersion) and the download folder
// (GetDownloadFolder): every row of the naming on what a test Windows
// reports, and once on what Wine reports.
#include <gtest/gtest.h>

#include <map>

#include "CodeModule.h"
#include "frmMain.h"
#include "os_version_calls.h"
#include "qox_test_support.h"
#include "rt_error.h"
#include "win_bind.h"

namespace {

// The main window's destructor cleans up the temporary folder; this program
// gives it a private one, so that it never touches the shared one.
class PrivateTempFolder : public ::testing::Environment {
public:
    // Both TMP and TEMP are pointed at the scratch directory, with a trailing backslash, before
    // any test in this program runs.
    void SetUp() override {
        dir_ = std::make_unique<qox::test::ScratchDir>();
        SetEnvironmentVariableW(L"TMP", (dir_->path() + L"\\").c_str());
        SetEnvironmentVariableW(L"TEMP", (dir_->path() + L"\\").c_str());
    }
    void TearDown() override { dir_.reset(); }

private:
    std::unique_ptr<qox::test::ScratchDir> dir_;
};
// The namespace-scope initializer registers the environment before the tests start. gtest takes
// ownership of the object.
[[maybe_unused]] auto* const g_privateTemp = ::testing::AddGlobalTestEnvironment(new PrivateTempFolder);

// GetDownloadFolder is protected in frmMain, so it is made reachable here. GetOSVersion is called
// directly on main_.
class NamingMain : public frmMain {
public:
    using frmMain::GetDownloadFolder;
};

// A Windows that reports what the test says, and writes down every call.
struct TestWindows : launcher::OsVersionCalls {
    // Defaults for rows that set only some fields. For example, the failure rows that set only one
    // flag run on platform 2, version 6.1.
    DWORD platform = 2, major = 6, minor = 1, build = 7601;
    std::string servicePack;
    // When set, only the extended record reports this minor, which shows whose minor the naming
    // uses.
    std::optional<DWORD> extendedMinor;  // the second record's minor, when it differs
    WORD suite = 0;
    BYTE productType = 1;
    std::map<int, int> metrics;
    BOOL wow64 = FALSE;
    WORD ownArch = 9, nativeArch = 9;
    DWORD productInfo = 0;
    bool failFirstRecord = false, failSecondRecord = false, failWow64 = false;
    std::string windowsFolder = "C:\\windows";
    std::optional<std::string> userName = "root";

    std::vector<std::string> calls;
    // Cleared if any byte after the size field was nonzero. This means the caller must zero each
    // record before asking for it.
    bool recordsClean = true;  // every byte after the size field was 0

    BOOL GetVersionExA(OSVERSIONINFOA* info) override {
        DWORD size = info->dwOSVersionInfoSize;
        calls.push_back("GetVersionExA(" + std::to_string(size) + ")");
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(info);
        // The loop starts after the leading DWORD because that field holds the size the caller
        // set.
        for (DWORD i = sizeof(DWORD); i < size; ++i) recordsClean = recordsClean && bytes[i] == 0;
        // The fake tells the two records apart only by the size the caller passed.
        bool extended = size == sizeof(OSVERSIONINFOEXA);
        if (extended ? failSecondRecord : failFirstRecord) return FALSE;
        info->dwMajorVersion = major;
        info->dwMinorVersion = extended && extendedMinor ? *extendedMinor : minor;
        info->dwBuildNumber = build;
        info->dwPlatformId = platform;
        // At most 127 bytes are copied, so the last byte of szCSDVersion keeps the zero that the
        // caller left there.
        strncpy(info->szCSDVersion, servicePack.c_str(), sizeof info->szCSDVersion - 1);
        if (extended) {
            auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
            ex->wSuiteMask = suite;
            ex->wProductType = productType;
        }
        return TRUE;
    }
    int GetSystemMetrics(int index) override {
        calls.push_back("GetSystemMetrics(" + std::to_string(index) + ")");
        // A metric not set by the row reads as 0.
        return metrics.count(index) ? metrics[index] : 0;
    }
    HANDLE GetCurrentProcess() override {
        calls.push_back("GetCurrentProcess");
        // Returns the same pseudo-handle value, -1, that the real GetCurrentProcess returns.
        return reinterpret_cast<HANDLE>(-1);
    }
    BOOL IsWow64Process(HANDLE, BOOL* answer) override {
        calls.push_back("IsWow64Process");
        // On failure, answer is left untouched.
        if (failWow64) return FALSE;
        *answer = wow64;
        return TRUE;
    }
    void GetNativeSystemInfo(SYSTEM_INFO* info) override {
        calls.push_back("GetNativeSystemInfo");
        info->wProcessorArchitecture = nativeArch;
    }
    void GetSystemInfo(SYSTEM_INFO* info) override {
        calls.push_back("GetSystemInfo");
        info->wProcessorArchitecture = ownArch;
    }
    BOOL GetProductInfo(DWORD a, DWORD b, DWORD c, DWORD d, DWORD* type) override {
        // The four version arguments are recorded so that the call-order test can pin them as
        // 6,0,0,0.
        calls.push_back("GetProductInfo(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) +
                        "," + std::to_string(d) + ")");
        *type = productInfo;
        // The type is written even when the call reports failure, with 0 as the failing value.
        return productInfo != 0;
    }
    UINT GetWindowsDirectoryA(char* buffer, UINT size) override {
        calls.push_back("GetWindowsDirectoryA(" + std::to_string(size) + ")");
        memcpy(buffer, windowsFolder.c_str(), windowsFolder.size() + 1);
        // Returns the length without the terminator, as the real call does on success.
        return static_cast<UINT>(windowsFolder.size());
    }
    BOOL GetUserNameA(char* buffer, DWORD* size) override {
        calls.push_back("GetUserNameA(" + std::to_string(*size) + ")");
        if (!userName) return FALSE;
        memcpy(buffer, userName->c_str(), userName->size() + 1);
        *size = static_cast<DWORD>(userName->size() + 1);
        return TRUE;
    }
};

class OsVersion : public ::testing::Test {
protected:
    // The hook is cleared so that no later test reaches a TestWindows that no longer exists.
    void TearDown() override { launcher::SetOsVersionCalls(nullptr); }
    // Installs the fake, names the version, and checks that every record was zeroed before it was
    // asked for.
    std::wstring Name(TestWindows& windows) {
        launcher::SetOsVersionCalls(&windows);
        std::wstring name = main_.GetOSVersion();
        EXPECT_TRUE(windows.recordsClean);
        return name;
    }
    struct Row;
    void CheckRows(const std::vector<Row>& rows);
    NamingMain main_;
};

struct OsVersion::Row {
    const char* what;
    std::function<void(TestWindows&)> set;
    const wchar_t* name;
};

void OsVersion::CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // Each row starts from a fresh TestWindows with the defaults, then applies its own setter.
        TestWindows windows;
        row.set(windows);
        EXPECT_EQ(Name(windows), row.name) << row.what;
    }
}

// Platform 1 with the version in the build number's high word, as 9x keeps it.
std::function<void(TestWindows&)> Win9x(DWORD minor, DWORD build) {
    // Packs 4 into the top byte and the minor into the next byte above the build. For example,
    // Win9x(10, 1998) gives 0x040A07CE.
    return [=](TestWindows& w) {
        w.platform = 1, w.major = 4, w.minor = minor, w.build = (4u << 24) | (minor << 16) | build;
    };
}

std::function<void(TestWindows&)> Nt(DWORD major, DWORD minor, BYTE productType, WORD suite = 0,
                                     std::map<int, int> metrics = {}, WORD arch = 0) {
    // Own and native architecture are set equal, and wow64 stays FALSE. The default architecture
    // is 0.
    return [=](TestWindows& w) {
        w.platform = 2, w.major = major, w.minor = minor, w.productType = productType, w.suite = suite;
        w.metrics = metrics, w.ownArch = w.nativeArch = arch;
    };
}

TEST_F(OsVersion, PlatformsBeforeNtFiveAndTheBuildBounds) {
    // Each 9x build boundary is stepped by one. For 95, 949 gives no name and 950 gives Windows
    // 95, while 1080 and 1081 split SP1 from OSR2; for 98, the splits are at 1997/1998 and
    // 2182/2183. The row with major 9 shows the major is not consulted on platform 1. NT majors 3
    // and 4 are named, while 2, 7 and 10 give an empty name.
    CheckRows(
              {
                  {"3.1", [](TestWindows& w) { w.platform = 0, w.major = 3; }, L"Windows 3.1"},
                  {"95 before 950", Win9x(0, 949), L""},
                  {"95 950", Win9x(0, 950), L"Windows 95"},
                  {"95 951", Win9x(0, 951), L"Windows 95 SP1"},
                  {"95 1080", Win9x(0, 1080), L"Windows 95 SP1"},
                  {"95 1081", Win9x(0, 1081), L"Windows 95 OSR2"},
                  {"98 before 1998", Win9x(10, 1997), L""},
                  {"98 1998", Win9x(10, 1998), L"Windows 98"},
                  {"98 1999", Win9x(10, 1999), L"Windows 98 SP1"},
                  {"98 2182", Win9x(10, 2182), L"Windows 98 SP1"},
                  {"98 2183", Win9x(10, 2183), L"Windows 98 SE"},
                  {"ME", Win9x(90, 3000), L"Windows ME"},
                  {"9x other minor", Win9x(20, 2222), L""},
                  {"95 major not tested", [](TestWindows& w) { w.platform = 1, w.major = 9, w.minor = 0, w.build = 950; },
                   L"Windows 95"},
                  {"NT 3", Nt(3, 51, 1), L"Windows NT 3.x"},
                  {"NT 4", Nt(4, 0, 1), L"Windows NT 4.x"},
                  {"NT 2", Nt(2, 0, 1), L""},
                  {"NT 7", Nt(7, 0, 1), L""},
                  {"NT 10", Nt(10, 0, 1), L""},
                  {"CE", [](TestWindows& w) { w.platform = 3, w.major = 5; }, L"Windows CE"},
                  {"platform 4", [](TestWindows& w) { w.platform = 4; }, L""},
              });
}

TEST_F(OsVersion, NtFiveZeroAndFiveOne) {
    // The XP rows overlap their metrics, and the result shows the order: 87 wins over 88, and 88
    // wins over 86. Product type 3 on 5.1 still names XP Professional. In the last row, the first
    // record says 5.1 but the second says 5.0, which gives 2000.
    CheckRows(
              {
                  {"2000 workstation", Nt(5, 0, 1, 0x82), L"Windows 2000 Professional"},
                  {"2000 datacenter", Nt(5, 0, 3, 0x82), L"Windows 2000 Datacenter Server"},
                  {"2000 enterprise", Nt(5, 0, 2, 0x2), L"Windows 2000 Advanced Server"},
                  {"2000 server", Nt(5, 0, 3, 0x400), L"Windows 2000 Server"},
                  {"XP media center", Nt(5, 1, 1, 0x200, {{87, 1}, {88, 1}}), L"Windows XP Media Center Edition"},
                  {"XP starter", Nt(5, 1, 1, 0x200, {{88, 1}, {86, 1}}), L"Windows XP Starter Edition"},
                  {"XP tablet", Nt(5, 1, 1, 0x200, {{86, 1}}), L"Windows XP Tablet PC Edition"},
                  {"XP home", Nt(5, 1, 1, 0x200), L"Windows XP Home Edition"},
                  {"XP professional", Nt(5, 1, 1), L"Windows XP Professional"},
                  {"XP product type not consulted", Nt(5, 1, 3), L"Windows XP Professional"},
                  {"5.3", Nt(5, 3, 1), L""},
                  {"the second record's minor decides",
                   [](TestWindows& w) { Nt(5, 1, 1)(w), w.extendedMinor = 0; }, L"Windows 2000 Professional"},
              });
}

TEST_F(OsVersion, NtFiveTwo) {
    const std::map<int, int> r2{{89, 1}};
    // These rows pin the order of the tests. Metric 89 wins over suite 0x2000. Suite 0x2002 is not
    // treated as 0x2000, so that test is an exact equality. Suite 0x4082 names Compute Cluster
    // even though it contains the datacenter row's 0x82. Some names end in ", " with nothing after
    // them, and the storage name has no separator before Standard; both are pinned as they are.
    // Under WOW64 the native architecture, 9, is used rather than the process's own, 0.
    CheckRows(
              {
                  {"R2 standard", Nt(5, 2, 3, 0, r2), L"Windows Server 2003 R2, Standard Edition"},
                  {"R2 before storage", Nt(5, 2, 3, 0x2000, r2), L"Windows Server 2003 R2, Standard Edition"},
                  {"storage", Nt(5, 2, 3, 0x2000), L"Windows Storage Server 2003Standard Edition"},
                  {"storage is an equality", Nt(5, 2, 3, 0x2002), L"Windows Server 2003, Enterprise Edition"},
                  {"XP x64", Nt(5, 2, 1, 0x80, {}, 9), L"Windows XP Professional x64 Edition"},
                  {"workstation on x86", Nt(5, 2, 1, 0x80), L"Windows Server 2003, "},
                  {"x64 datacenter", Nt(5, 2, 3, 0x82, {}, 9), L"Windows Server 2003, Datacenter x64 Edition"},
                  {"x64 enterprise", Nt(5, 2, 3, 0x2, {}, 9), L"Windows Server 2003, Enterprise x64 Edition"},
                  {"x64 standard", Nt(5, 2, 3, 0x4400, {}, 9), L"Windows Server 2003, Standard x64 Edition"},
                  {"itanium datacenter", Nt(5, 2, 3, 0x82, {}, 6),
                   L"Windows Server 2003, Datacenter Edition for Itanium-based Systems"},
                  {"itanium enterprise", Nt(5, 2, 3, 0x2, {}, 6),
                   L"Windows Server 2003, Enterprise Edition for Itanium-based Systems"},
                  {"itanium, no edition", Nt(5, 2, 3, 0x400, {}, 6), L"Windows Server 2003, "},
                  {"compute cluster first", Nt(5, 2, 3, 0x4082), L"Windows Server 2003, Compute Cluster Edition"},
                  {"datacenter", Nt(5, 2, 3, 0x482), L"Windows Server 2003, Datacenter Edition"},
                  {"enterprise", Nt(5, 2, 3, 0x402), L"Windows Server 2003, Enterprise Edition"},
                  {"web", Nt(5, 2, 3, 0x400), L"Windows Server 2003, Web Edition"},
                  {"standard", Nt(5, 2, 2, 0), L"Windows Server 2003, Standard Edition"},
                  {"other architecture", Nt(5, 2, 3, 0x80, {}, 5), L"Windows Server 2003, Datacenter Edition"},
                  {"under WOW64 the machine's architecture",
                   [](TestWindows& w) { Nt(5, 2, 3, 0x2)(w), w.wow64 = TRUE, w.ownArch = 0, w.nativeArch = 9; },
                   L"Windows Server 2003, Enterprise x64 Edition"},
              });
}

TEST_F(OsVersion, NtSixEveryProductTypeAndArchitecture) {
    const std::map<DWORD, std::wstring> editions = {
        {1, L"Ultimate Edition"},
        {2, L"Home Basic Edition"},
        {3, L"Home Premium Edition"},
        {4, L"Enterprise Edition"},
        {6, L"Business Edition"},
        {7, L"Standard Edition"},
        {8, L"Datacenter Edition"},
        {9, L"Small Business Server"},
        {10, L"Enterprise Edition"},
        {11, L"Starter Edition"},
        {12, L"Datacenter Edition (core installation)"},
        {13, L"Standard Edition (core installation)"},
        {14, L"Enterprise Edition (core installation)"},
        {15, L"Enterprise Edition for Itanium-based Systems"},
        {17, L"Web Server Edition"},
        {18, L"Cluster Server Edition"},
        {25, L"Small Business Server Premium Edition"},
    };
    // Every product type from 0 to 30 is tried. Types missing from the map give an empty edition,
    // which leaves "Windows Vista , 64-bit" with a space before the comma.
    for (DWORD type = 0; type <= 30; ++type) {
        TestWindows w;
        Nt(6, 0, 1, 0, {}, 9)(w);
        w.productInfo = type;
        std::wstring edition = editions.count(type) ? editions.at(type) : L"";
        EXPECT_EQ(Name(w), L"Windows Vista " + edition + L", 64-bit") << type;
    }
    // Product type 3 names Server 2008. Minor 3 still names Vista. Architecture 6 gets no bitness
    // suffix. Under WOW64 on a native 9, the result is 64-bit.
    CheckRows(
              {
                  {"server", [](TestWindows& w) { Nt(6, 0, 3, 0, {}, 0)(w), w.productInfo = 7; },
                   L"Windows Server 2008 Standard Edition, 32-bit"},
                  {"any minor", [](TestWindows& w) { Nt(6, 3, 1, 0, {}, 0)(w), w.productInfo = 28; },
                   L"Windows Vista , 32-bit"},
                  {"itanium: no bitness", [](TestWindows& w) { Nt(6, 1, 2, 0, {}, 6)(w), w.productInfo = 15; },
                   L"Windows Server 2008 Enterprise Edition for Itanium-based Systems"},
                  {"WOW64 on a 64-bit machine",
                   [](TestWindows& w) { Nt(6, 1, 1)(w), w.wow64 = TRUE, w.ownArch = 0, w.nativeArch = 9; },
                   L"Windows Vista , 64-bit"},
              });
}

TEST_F(OsVersion, TheServicePackTailFollowsAnyName) {
    // " (pack)" is appended to any name, even an empty one, which then starts with a space. The 9x
    // pack " A " keeps its spaces. An empty pack appends nothing.
    CheckRows(
              {
                  {"after a name", [](TestWindows& w) { Nt(6, 1, 1, 0, {}, 9)(w), w.productInfo = 1, w.servicePack = "Service Pack 1"; },
                   L"Windows Vista Ultimate Edition, 64-bit (Service Pack 1)"},
                  {"after an empty name", [](TestWindows& w) { Nt(7, 0, 1)(w), w.servicePack = "Service Pack 2"; },
                   L" (Service Pack 2)"},
                  {"on 9x", [](TestWindows& w) { Win9x(10, 2222)(w), w.servicePack = " A "; }, L"Windows 98 SE ( A )"},
                  {"empty", [](TestWindows& w) { Nt(4, 0, 1)(w), w.servicePack = ""; }, L"Windows NT 4.x"},
              });
}

TEST_F(OsVersion, TheCallsComeInTheirOrder) {
    struct {
        const char* what;
        std::function<void(TestWindows&)> set;
        std::vector<std::string> calls;
    } cases[] = {
        {"5.2: the probe before the metrics", Nt(5, 2, 3, 0, {}, 0),
         {"GetVersionExA(148)", "GetVersionExA(156)", "GetCurrentProcess", "IsWow64Process", "GetSystemInfo",
          "GetSystemMetrics(89)"}},
        {"6.x: the probe after GetProductInfo, native under WOW64",
         [](TestWindows& w) { Nt(6, 1, 1)(w), w.wow64 = TRUE; },
         {"GetVersionExA(148)", "GetVersionExA(156)", "GetProductInfo(6,0,0,0)", "GetCurrentProcess", "IsWow64Process",
          "GetNativeSystemInfo"}},
        {"5.1: each metric only after a 0", Nt(5, 1, 1, 0, {{88, 1}}),
         {"GetVersionExA(148)", "GetVersionExA(156)", "GetSystemMetrics(87)", "GetSystemMetrics(88)"}},
        {"5.0: no metric, no probe", Nt(5, 0, 3), {"GetVersionExA(148)", "GetVersionExA(156)"}},
        {"4.0: one record", Nt(4, 0, 1), {"GetVersionExA(148)"}},
    };
    for (auto& c : cases) {
        TestWindows w;
        c.set(w);
        Name(w);
        EXPECT_EQ(w.calls, c.calls) << c.what;
    }
}

// Each failing call raises error -1, with the run time's own description for -1. Rows that do not
// call Nt fail on the default 6.1.
TEST_F(OsVersion, AFailedVersionOrWow64QueryRaisesErrorMinusOne) {
    struct {
        const char* what;
        std::function<void(TestWindows&)> set;
    } cases[] = {
        {"first record", [](TestWindows& w) { w.failFirstRecord = true; }},
        {"second record on 5.x", [](TestWindows& w) { Nt(5, 1, 1)(w), w.failSecondRecord = true; }},
        {"second record on 6.x", [](TestWindows& w) { w.failSecondRecord = true; }},
        {"IsWow64Process on 5.2", [](TestWindows& w) { Nt(5, 2, 3)(w), w.failWow64 = true; }},
        {"IsWow64Process on 6.x", [](TestWindows& w) { w.failWow64 = true; }},
    };
    for (auto& c : cases) {
        TestWindows w;
        c.set(w);
        launcher::SetOsVersionCalls(&w);
        try {
            main_.GetOSVersion();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), -1) << c.what;
            EXPECT_EQ(e.description(), rt::ErrorDescription(-1)) << c.what;
        }
    }
    // Paths that never ask IsWow64Process never meet its failure.
    TestWindows xp;
    Nt(5, 1, 1)(xp);
    xp.failWow64 = true;
    EXPECT_EQ(Name(xp), L"Windows XP Professional");
}

TEST_F(OsVersion, TheDownloadFolderHasTwoForms) {
    struct {
        const char* what;
        std::function<void(TestWindows&)> set;
        const wchar_t* folder;
    } cases[] = {
        {"Vista, mixed-case user", [](TestWindows& w) { Nt(6, 0, 1)(w), w.userName = "Anna Maria"; },
         L"C:\\Users\\ANNA MARIA\\Downloads\\"},
        {"Vista, no user", [](TestWindows& w) { Nt(6, 0, 1)(w), w.userName.reset(); }, L"C:\\"},
        {"Vista, no Windows folder", [](TestWindows& w) { Nt(6, 0, 1)(w), w.windowsFolder = ""; }, L""},
        {"Server 2008", [](TestWindows& w) { Nt(6, 0, 3)(w), w.windowsFolder = "D:\\WINNT"; }, L"D:\\Windows\\Temp\\"},
        {"XP", [](TestWindows& w) { Nt(5, 1, 1)(w); }, L"C:\\Windows\\Temp\\"},
        {"empty name with a service pack", [](TestWindows& w) { Nt(7, 0, 1)(w), w.servicePack = "Service Pack 1"; },
         L"C:\\Windows\\Temp\\"},
        {"no Windows folder", [](TestWindows& w) { Nt(5, 1, 1)(w), w.windowsFolder = ""; }, L""},
        {"a service pack naming Vista", [](TestWindows& w) { Nt(4, 0, 1)(w), w.servicePack = "vista"; },
         L"C:\\Users\\ROOT\\Downloads\\"},
    };
    for (auto& c : cases) {
        TestWindows w;
        c.set(w);
        launcher::SetOsVersionCalls(&w);
        // Presetting "unset" shows that every row writes the folder, including the rows that
        // expect an empty one.
        CodeModule::DownloadFolder = L"unset";
        main_.GetDownloadFolder();
        EXPECT_EQ(CodeModule::DownloadFolder, c.folder) << c.what;
        // The buffer sizes passed to the two calls are pinned: 255 for the Windows folder and 254
        // for the user name.
        EXPECT_EQ(w.calls[0], "GetWindowsDirectoryA(255)") << c.what;
        EXPECT_EQ(w.calls[1], "GetUserNameA(254)") << c.what;
    }
}

// What Wine reports, named by the rows for major version 6.
TEST_F(OsVersion, OnThisWindows) {
    // Uses the real calls, because TearDown left no fake installed.
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
    if (ex.dwPlatformId != 2 || ex.dwMajorVersion != 6) GTEST_SKIP() << "this Windows is not an NT 6.x";
    DWORD type = 0;
    GetProductInfo(6, 0, 0, 0, &type);
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    const std::map<DWORD, std::wstring> someEditions = {{1, L"Ultimate Edition"}, {4, L"Enterprise Edition"},
                                                        {6, L"Business Edition"}, {28, L""}, {48, L""}};
    // Only the listed product types are named here. Any other type fails the test rather than
    // guessing an edition.
    ASSERT_TRUE(someEditions.count(type)) << "product type " << type << " is not in this test's list";
    std::wstring expected = (ex.wProductType == 1 ? L"Windows Vista " : L"Windows Server 2008 ") + someEditions.at(type);
    if (info.wProcessorArchitecture == 9) expected += L", 64-bit";
    if (info.wProcessorArchitecture == 0) expected += L", 32-bit";
    std::string sp(ex.szCSDVersion);
    if (!sp.empty()) expected += L" (" + std::wstring(sp.begin(), sp.end()) + L")";
    EXPECT_EQ(main_.GetOSVersion(), expected);

    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 2u);
    char user[256] = {};
    DWORD size = 256;
    ASSERT_TRUE(GetUserNameA(user, &size));
    // The drive is the first three characters, for example "C:\". The user name is upper-cased to
    // match the download folder.
    std::wstring drive(windows, windows + 3), name(user, user + strlen(user));
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    main_.GetDownloadFolder();
    EXPECT_EQ(CodeModule::DownloadFolder, ex.wProductType == 1 ? drive + L"Users\\" + name + L"\\Downloads\\"
                                                               : drive + L"Windows\\Temp\\");
}

TEST(DllEntry, AMissingFunctionOrLibraryIsARunTimeErrorAtItsFirstCall) {
    // Construction sits outside the try blocks, so it must not throw. The lookup happens at the
    // first get().
    launcher::DllEntry<void(WINAPI*)()> missing{"kernel32", "QoxNoSuchFunction"};
    try {
        missing.get();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        // A missing entry point is error 453, whose description names the entry point and the
        // library. A missing library is error 53, whose description names the library.
        EXPECT_EQ(e.number(), 453);
        EXPECT_EQ(e.description(), L"Can't find DLL entry point QoxNoSuchFunction in kernel32");
    }
    launcher::DllEntry<void(WINAPI*)()> noLibrary{"qoxnosuchlibrary", "Anything"};
    try {
        noLibrary.get();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), L"File not found: qoxnosuchlibrary");
    }
    launcher::DllEntry<DWORD(WINAPI*)()> present{"kernel32", "GetCurrentProcessId"};
    // A present entry resolves to the real function, here called and compared with the direct
    // call.
    EXPECT_EQ(present.get()(), GetCurrentProcessId());
}

}  // namespace
