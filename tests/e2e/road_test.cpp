// The session-1 road end to end: the real QOX.exe and unzip32.dll in a scratch
// application folder, session archives made by 7-Zip, the demo session
// program as SESSION1\main.exe, and message boxes read and answered from a
// second process as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qox_test_support.h"
#include "road_fixture.h"

namespace {

using qox::e2e::Fixture;
using qox::e2e::Road;
using qox::e2e::SessionProgram;
using qox::test::PathExists;
using qox::test::ReadFileBytes;

TEST_F(Road, ANormalRunRunsTheSessionFromTheTemporaryFolderAndLeavesNothing) {
    UseArchive(L"good.zip");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(mem), "hello", 6);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
    // The session stays two seconds, long enough to look at the launcher.
    SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"2");

    HANDLE launcher = StartLauncher();
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(WaitForSession());
    // While the session program runs the launcher only waits: the splash was
    // hidden before the program started, and nothing of it shows.
    EXPECT_TRUE(qox::e2e::VisibleWindowsOf(GetProcessId(launcher)).empty());
    EXPECT_EQ(WaitLauncher(launcher), 0);

    std::string rec = ReadFileBytes(record_);
    // Started with its full path as application name and command line; the
    // doubled backslash after the temporary folder is the launcher's own.
    std::string t(temp_.begin(), temp_.end());
    EXPECT_NE(rec.find("exe=" + t + "SESSION1\\main.exe\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("cmd=" + t + "\\SESSION1\\main.exe\n"), std::string::npos) << rec;
    // It starts in the launcher's own current folder, not in its own.
    std::string appDir(app_.path().begin(), app_.path().end());
    EXPECT_NE(rec.find("cwd=" + appDir + "\n"), std::string::npos) << rec;
    EXPECT_FALSE(AnySessionLeft());
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(Road, AnEarlierRunsSessionStillOpenIsEndedAndItsFolderReplaced) {
    UseArchive(L"good.zip");
    // The earlier run's session: its folder with a running session program
    // that would end by itself with code 5 only after a minute.
    std::wstring old = temp_ + L"SESSION1";
    CreateDirectoryW(old.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(SessionProgram().c_str(), (old + L"\\main.exe").c_str(), FALSE));
    qox::test::WriteFileBytes(old + L"\\left-over.txt", "from the earlier run");
    SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"60");
    SetEnvironmentVariableW(L"QOX_SESSION_EXIT", L"5");
    SetEnvironmentVariableW(L"QOX_SESSION_RECORD", nullptr);
    HANDLE earlier = qox::test::StartProcess(L"\"" + old + L"\\main.exe\"");
    ASSERT_NE(earlier, nullptr);
    for (int i = 0; i < 200 && !FindWindowW(nullptr, L"Adobe Flash Player 10"); ++i) Sleep(50);
    ASSERT_NE(FindWindowW(nullptr, L"Adobe Flash Player 10"), nullptr);
    SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"0");
    SetEnvironmentVariableW(L"QOX_SESSION_EXIT", nullptr);
    SetEnvironmentVariableW(L"QOX_SESSION_RECORD", record_.c_str());

    EXPECT_EQ(RunLauncher(), 0);

    // Terminated with code 0 rather than ending by itself with 5.
    EXPECT_EQ(qox::test::WaitExit(earlier, 10000), 0);
    CloseHandle(earlier);
    EXPECT_TRUE(SessionRan());
    EXPECT_FALSE(AnySessionLeft());
}

TEST_F(Road, AStaleArchiveCopyAndAnOldSessionArchiveAreReplaced) {
    UseArchive(L"good.zip");
    qox::test::WriteFileBytes(temp_ + L"QOXSESS1.bak", "stale");
    qox::test::WriteFileBytes(temp_ + L"SESSION1.zip", "old archive, not a zip");
    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_TRUE(SessionRan());
    EXPECT_FALSE(PathExists(temp_ + L"QOXSESS1.bak"));
    EXPECT_FALSE(AnySessionLeft());
}

// When no session program could be started, the launcher says so under its
// title, after the library's own message when the library gave one, cleans
// up as after a session, and ends with exit code 2.
TEST_F(Road, ASessionProgramThatCannotStartIsReportedAfterTheLibrarysMessageAndTheExitCodeIs2) {
    const struct {
        const char* what;
        const wchar_t* archive;
        bool withLibrary;
        bool libraryMessage;
    } cases[] = {
        {"no UnZip library", L"good.zip", false, false},
        {"wrong password", L"wrongpw.zip", true, true},
        {"damaged archive", L"damaged.zip", true, true},
        {"no SESSION1\\main.exe in the archive", L"nomain.zip", true, false},
    };
    const std::wstring notStarted =
        L"The session program could not be started:\r\n\r\n" + temp_ + L"SESSION1\\main.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseArchive(c.archive);
        if (!c.withLibrary) DeleteFileW((app_ / L"unzip32.dll").c_str());
        DeleteFileW(record_.c_str());
        // An earlier session's folder: the clean-up of all sessions still runs.
        CreateDirectoryW((temp_ + L"SESSION3").c_str(), nullptr);

        std::vector<qox::test::BoxReport> boxes;
        EXPECT_EQ(RunLauncherAnsweringBoxes(boxes, c.libraryMessage ? 2 : 1), 2);

        ASSERT_EQ(boxes.size(), c.libraryMessage ? 2u : 1u);
        if (c.libraryMessage) {
            EXPECT_FALSE(boxes[0].text.empty());
            EXPECT_LT(boxes[0].text.size(), 2000u);
            EXPECT_NE(boxes[0].text, notStarted);
            EXPECT_FALSE(boxes[0].icon);
        }
        const qox::test::BoxReport& last = boxes.back();
        EXPECT_EQ(last.title, L"QOX");
        EXPECT_EQ(last.text, notStarted);
        EXPECT_EQ(last.buttons, L"OK");
        EXPECT_TRUE(last.icon);
        EXPECT_FALSE(SessionRan());
        EXPECT_FALSE(PathExists(temp_ + L"SESSION3"));
        EXPECT_FALSE(PathExists(temp_ + L"SESSION1"));
        // The clean-up removes a session's archive copy only with its folder.
        EXPECT_EQ(PathExists(temp_ + L"SESSION1.zip"), !c.withLibrary);
        ClearSessionsFromTemp();
        CopyFileW((qox::test::DistDir() + L"\\unzip32.dll").c_str(), (app_ / L"unzip32.dll").c_str(), FALSE);
    }
}

TEST_F(Road, ThePasswordComesFromQoxIniWhenItIsSet) {
    UseArchive(L"secret.zip");
    qox::test::WriteFileBytes(app_ / L"QOX.ini", "[Archive]\r\nPassword=s3cret pass\r\n");
    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_TRUE(SessionRan());
    EXPECT_FALSE(AnySessionLeft());
}

TEST_F(Road, AMissingSessionArchiveEndsTheProgramWithTheRunTimeErrorAndNoCleanUp) {
    // No QOXSESS1.bak in the application folder; an old session folder stays
    // because the clean-up never runs.
    CreateDirectoryW((temp_ + L"SESSION2").c_str(), nullptr);
    qox::test::BoxAnswerer box(L"QOX", L"OK", 60000);
    int32_t code = RunLauncher();
    qox::test::BoxReport r = box.Finish();
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.text, L"Run-time error '53':\r\n\r\nFile not found");
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(SessionRan());
    EXPECT_TRUE(PathExists(temp_ + L"SESSION2"));
}

TEST_F(Road, TheSessionProgramsExitCodeChangesNothing) {
    UseArchive(L"good.zip");
    // -1 too: a program that ends with it was started all the same.
    for (const wchar_t* code : {L"42", L"-1"}) {
        SCOPED_TRACE(std::string(code, code + wcslen(code)));
        DeleteFileW(record_.c_str());
        SetEnvironmentVariableW(L"QOX_SESSION_EXIT", code);
        EXPECT_EQ(RunLauncher(), 0);
        EXPECT_TRUE(SessionRan());
        EXPECT_FALSE(AnySessionLeft());
    }
}

// A course on a disc or a read-only share, and read-only files left in the
// temporary folder by a run that never reached its clean-up: each start runs
// its session and leaves nothing.
TEST_F(Road, ReadOnlyArchivesAndLeftoversDoNotStopTheRoad) {
    enum class ReadOnly { CourseArchive, LeftCopy, LeftStaleArchive, LeftSessionTree };
    const struct {
        const char* what;
        ReadOnly which;
    } cases[] = {
        {"the course's QOXSESS1.bak", ReadOnly::CourseArchive},
        {"SESSION1.zip left in the temporary folder", ReadOnly::LeftCopy},
        {"QOXSESS1.bak left in the temporary folder", ReadOnly::LeftStaleArchive},
        {"a SESSION1 tree of read-only files left", ReadOnly::LeftSessionTree},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseArchive(L"good.zip");
        DeleteFileW(record_.c_str());
        std::wstring marked;
        switch (c.which) {
            case ReadOnly::CourseArchive: marked = app_ / L"QOXSESS1.bak"; break;
            case ReadOnly::LeftCopy:
                marked = temp_ + L"SESSION1.zip";
                qox::test::WriteFileBytes(marked, "an older copy");
                break;
            case ReadOnly::LeftStaleArchive:
                marked = temp_ + L"QOXSESS1.bak";
                qox::test::WriteFileBytes(marked, "stale");
                break;
            case ReadOnly::LeftSessionTree:
                CreateDirectoryW((temp_ + L"SESSION1").c_str(), nullptr);
                marked = temp_ + L"SESSION1\\main.exe";
                ASSERT_TRUE(CopyFileW(SessionProgram().c_str(), marked.c_str(), FALSE));
                break;
        }
        ASSERT_TRUE(SetFileAttributesW(marked.c_str(), FILE_ATTRIBUTE_READONLY));

        EXPECT_EQ(RunLauncher(), 0);
        EXPECT_TRUE(SessionRan());
        EXPECT_FALSE(AnySessionLeft());
        EXPECT_FALSE(PathExists(temp_ + L"QOXSESS1.bak"));
    }
}

// A run in a read-only course that is cut short (the launcher ended while its
// session runs) leaves a copy that is not read-only, and the next start ends
// the old session program and runs its own.
TEST_F(Road, ARunCutShortInAReadOnlyCourseLeavesAWritableCopyAndTheNextStartWorks) {
    UseArchive(L"good.zip");
    ASSERT_TRUE(SetFileAttributesW((app_ / L"QOXSESS1.bak").c_str(), FILE_ATTRIBUTE_READONLY));
    SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"60");
    HANDLE first = StartLauncher();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitForSession());
    DWORD copy = GetFileAttributesW((temp_ + L"SESSION1.zip").c_str());
    ASSERT_NE(copy, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(copy & FILE_ATTRIBUTE_READONLY);
    // The learner's session ends the hard way: the launcher is killed.
    TerminateProcess(first, 1);
    WaitLauncher(first);
    const DWORD oldSession = std::stoul(RecordValue("pid"));
    HANDLE old = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, oldSession);
    ASSERT_NE(old, nullptr);

    DeleteFileW(record_.c_str());
    SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"0");
    EXPECT_EQ(RunLauncher(), 0);
    // Terminated by the kill loop (code 0), not ended by itself after a minute.
    EXPECT_EQ(qox::test::WaitExit(old, 10000), 0);
    TerminateProcess(old, 3);
    CloseHandle(old);
    EXPECT_TRUE(SessionRan());
    EXPECT_FALSE(AnySessionLeft());
}

// The learner closes the splash (Alt+F4) as soon as it shows, before the
// start timer's second tick: the launcher ends and the road never runs.
TEST_F(Road, ClosingTheSplashBeforeTheStartEndsTheLauncherAndNothingRuns) {
    UseArchive(L"good.zip");
    HANDLE launcher = StartLauncher();
    ASSERT_NE(launcher, nullptr);
    // The splash shows before the launcher first waits for input.
    WaitForInputIdle(launcher, 20000);
    const DWORD started = GetTickCount();
    std::vector<HWND> splash;
    for (int i = 0; i < 2000 && splash.empty(); ++i) {
        splash = qox::e2e::VisibleWindowsOf(GetProcessId(launcher));
        if (splash.empty()) Sleep(1);
    }
    ASSERT_EQ(splash.size(), 1u);
    PostMessageW(splash[0], WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN) << 16 | 1);
    const DWORD took = GetTickCount() - started;
    const int32_t code = WaitLauncher(launcher, 30000);
    // The second tick comes 400 ms after the splash loads; a machine too busy
    // to close it well before then proves nothing either way.
    if (took > 200 && SessionRan()) GTEST_SKIP() << "the close took " << took << " ms";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(SessionRan());
    EXPECT_FALSE(PathExists(temp_ + L"SESSION1.zip"));
    EXPECT_FALSE(PathExists(temp_ + L"SESSION1"));
}

}  // namespace
