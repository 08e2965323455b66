// The temporary folder with the Western ANSI code page (1252), named in
// scripts that code page cannot hold: the launcher always uses the real folder,
// in a form that every ANSI call and the UnZip library take unchanged.
#include <gtest/gtest.h>

#include <string>

#include "main_window_routines.h"
#include "modGen.h"
#include "qox_test_support.h"
#include "rt_error.h"
#include "text.h"

namespace {

using qox::launcher_test::MainWindowRoutines;
using qox::launcher_test::Routines;

// 用户 ("user"), as a Chinese Windows names a user's folder.
const wchar_t kChinese[] = L"\x7528\x6237";

using qox::test::LongForm;

// A volume without short names: the short form of no path can be had.
DWORD WINAPI NoShortNames(LPCWSTR, LPWSTR, DWORD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

class WesternTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1252u) << "this program must run with the Western ANSI code page";
    }
    void TearDown() override { MainWindowRoutines::ShortPathName = GetShortPathNameW; }
    // A folder with this name in the scratch folder, made now.
    std::wstring Folder(const std::wstring& name) {
        std::wstring folder = scratch_ / name + L"\\";
        EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        return folder;
    }
    qox::test::ScratchDir scratch_;
    qox::test::TmpVariable tmp_;
};

TEST_F(WesternTempFolder, IsTheRealFolderInAFormThatTheCodePageHolds) {
    const struct {
        const char* what;
        std::wstring name;
        bool asItStands;  // the code page holds the name itself
    } cases[] = {
        {"plain", L"Temp", true},
        {"a letter of the code page", L"Andr\x00E9", true},
        {"Chinese", kChinese, false},
        {"a letter that the code page only has a nearest one for", L"\x0141ukasz", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring real = Folder(c.name);
        tmp_.Set(real);
        const std::wstring t = Routines().GetTempFolder();
        EXPECT_TRUE(rt::ToAnsiExact(t).has_value());
        EXPECT_TRUE(MainWindowRoutines::IsUsableTempFolder(t));
        if (c.asItStands) {
            EXPECT_EQ(t, real);
        } else {
            EXPECT_NE(t, real);
            EXPECT_EQ(LongForm(t), real);
        }
    }
}

// "Lukasz" is the code page's nearest form of "Łukasz": another user's folder
// of that name is never taken for the temporary folder.
TEST_F(WesternTempFolder, NeverNamesTheFolderThatTheCodePagesNearestLettersName) {
    const std::wstring other = Folder(L"Lukasz");
    const std::wstring real = Folder(L"\x0141ukasz");
    tmp_.Set(real);
    const std::wstring t = Routines().GetTempFolder();
    EXPECT_NE(LongForm(t), other);
    EXPECT_EQ(LongForm(t), real);
}

TEST_F(WesternTempFolder, WithoutAShortFormItIsNotUsableAndTheRoadsErrorNamesIt) {
    const std::wstring real = Folder(kChinese);
    tmp_.Set(real);
    MainWindowRoutines::ShortPathName = NoShortNames;
    EXPECT_FALSE(MainWindowRoutines::IsUsableTempFolder(Routines().GetTempFolder()));
    try {
        Routines().RequireUsableTempFolder();
        ADD_FAILURE() << "no error raised";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 76);
        EXPECT_EQ(e.description(), L"Path not found: the temporary folder " + real +
                                       L" has a name that the system's code page cannot hold, and no short name "
                                       L"that it can. Point TMP and TEMP at a folder whose name the code page can "
                                       L"hold.");
    }
    // A folder whose name the code page holds needs no short form.
    const std::wstring plain = Folder(L"plain");
    tmp_.Set(plain);
    EXPECT_EQ(Routines().GetTempFolder(), plain);
}

// The child of the box test below: the launcher's error for such a folder,
// shown and ended as the run time does for an error that no trap caught.
TEST_F(WesternTempFolder, DISABLED_NoShortFormChild) {
    MainWindowRoutines::ShortPathName = NoShortNames;
    try {
        Routines().RequireUsableTempFolder();
    } catch (const rt::RuntimeError& e) {
        rt::FatalRunTimeError(e);
    }
}

TEST_F(WesternTempFolder, WithoutAShortFormTheLearnerIsToldWhatToDoAndTheExitCodeIs1) {
    const std::wstring real = Folder(kChinese);
    tmp_.Set(real);
    // A copy of this program under a name of its own titles its boxes.
    const std::wstring child = scratch_ / L"qox_no_short_name.exe";
    ASSERT_TRUE(CopyFileW(qox::test::ThisExe().c_str(), child.c_str(), FALSE));
    qox::test::BoxAnswerer box(L"qox_no_short_name", L"OK");
    const int32_t code = qox::test::RunProcess(
        L"\"" + child + L"\" --gtest_also_run_disabled_tests --gtest_filter=WesternTempFolder.DISABLED_NoShortFormChild");
    qox::test::BoxReport r = box.Finish();
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.text, L"Run-time error '76':\r\n\r\nPath not found: the temporary folder " + real +
                          L" has a name that the system's code page cannot hold, and no short name that it can. "
                          L"Point TMP and TEMP at a folder whose name the code page can hold.");
    EXPECT_EQ(code, 1);
}

// A program path that the code page cannot hold would start the program at
// its nearest letters' path: nothing is started.
TEST_F(WesternTempFolder, RunAndWaitStartsNothingAtAPathThatTheCodePageCannotHold) {
    const std::wstring decoy = scratch_ / L"Lukasz.exe";
    ASSERT_TRUE(CopyFileW(qox::test::ThisExe().c_str(), decoy.c_str(), FALSE));
    bool started = true;
    EXPECT_EQ(modGen::RunAndWait(scratch_ / L"\x0141ukasz.exe", &started), -1);
    EXPECT_FALSE(started);
}

}  // namespace
