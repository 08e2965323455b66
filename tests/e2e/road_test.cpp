// The session-1 road end to end: the real QOX.exe and unzip32.dll in a scratch
// application folder, session archives made by 7-Zip, the demo session
// program as SESSION1\main.exe, and message boxes read and answered from a
// second process as a user would.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fso.h"
#include "qox_test_support.h"
#include "road_fixture.h"

namespace {

// Another program's unzip32.dll in the system folder, where Windows' usual
// search for libraries finds it; it records in `record` every load and call.
// Removed again when this goes.
class SystemFolderLibrary {
public:
    explicit SystemFolderLibrary(const std::wstring& record) : record_(record) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        placed_ = std::wstring(system) + L"\\unzip32.dll";
        DeleteFileW(record_.c_str());
        SetEnvironmentVariableW(L"QOX_STANDIN_RECORD", record_.c_str());
        ok_ = CopyFileW((qox::test::BuildDir() + L"\\tests\\e2e\\standin\\unzip32.dll").c_str(), placed_.c_str(),
                        FALSE);
    }
    ~SystemFolderLibrary() {
        DeleteFileW(placed_.c_str());
        SetEnvironmentVariableW(L"QOX_STANDIN_RECORD", nullptr);
    }
    SystemFolderLibrary(const SystemFolderLibrary&) = delete;
    SystemFolderLibrary& operator=(const SystemFolderLibrary&) = delete;
    bool placed() const { return ok_; }
    const std::wstring& record() const { return record_; }

private:
    std::wstring record_, placed_;
    bool ok_ = false;
};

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

// An earlier run's session program still open is ended and its folder
// replaced, whether its window bears the plain player title, a title that the
// ANSI code page cannot hold, or one longer than 255 characters.
TEST_F(Road, AnEarlierRunsSessionStillOpenIsEndedWhateverItsWindowTitle) {
    const struct {
        const char* what;
        std::wstring title;
    } titles[] = {
        {"the player's title", L"Adobe Flash Player 10"},
        {"Cyrillic", L"Adobe Flash Player 10 \x2013 \x041A\x0443\x0440\x0441"},
        {"300 characters", L"Adobe Flash Player 10 - " + std::wstring(276, L'x')},
    };
    for (const auto& t : titles) {
        SCOPED_TRACE(t.what);
        UseArchive(L"good.zip");
        DeleteFileW(record_.c_str());
        HANDLE earlier = StartEarlierSession(t.title);
        ASSERT_NE(earlier, nullptr);

        EXPECT_EQ(RunLauncher(), 0);

        // Terminated with code 0 rather than ending by itself with 5.
        EXPECT_EQ(qox::test::WaitExit(earlier, 10000), 0);
        TerminateProcess(earlier, 3);
        CloseHandle(earlier);
        EXPECT_TRUE(SessionRan());
        EXPECT_FALSE(AnySessionLeft());
    }
}

// A folder link that a session left in the temporary folder leads out of it:
// the clean-up removes the link where Windows can, and never what it leads to.
TEST_F(Road, TheCleanUpNeverFollowsAFolderLinkOutOfTheTemporaryFolder) {
    for (bool targetHoldsAFile : {true, false}) {
        SCOPED_TRACE(targetHoldsAFile ? "a link to a folder with a file" : "a link to an empty folder");
        UseArchive(L"good.zip");
        DeleteFileW(record_.c_str());
        qox::test::ScratchDir outside(app_.path());
        if (targetHoldsAFile) qox::test::WriteFileBytes(outside / L"notes.txt", "the learner's own notes");
        CreateDirectoryW((temp_ + L"SESSION3").c_str(), nullptr);
        ASSERT_TRUE(qox::test::MakeFolderLink(temp_ + L"SESSION3\\media", outside.path()));

        EXPECT_EQ(RunLauncher(), 0);

        EXPECT_TRUE(SessionRan());
        EXPECT_TRUE(PathExists(outside.path()));
        if (targetHoldsAFile) {
            EXPECT_EQ(qox::test::ReadFileBytes(outside / L"notes.txt"), "the learner's own notes");
        }
        EXPECT_FALSE(PathExists(temp_ + L"SESSION1"));
        ClearSessionsFromTemp();
    }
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
// title, after the library's own message when the library gave one, with a
// line of its own for what the course publisher can mend; it removes this
// run's SESSION1.zip, cleans up as after a session, and ends with exit code 2.
TEST_F(Road, ASessionProgramThatCannotStartIsReportedAfterTheLibrarysMessageAndTheExitCodeIs2) {
    enum class Course { AsShipped, NoLibrary, LibraryOfTheWrongKind, AnotherLibraryInTheSystemFolder, UnreadableQoxIni };
    const std::wstring libraryLine = L"unzip32.dll could not be loaded from the launcher's folder: " + app_.path();
    const std::wstring iniLine = L"QOX.ini could not be read: " + (app_ / L"QOX.ini");
    const struct {
        const char* what;
        const wchar_t* archive;
        Course course;
        bool libraryMessage;
        std::wstring line;  // the line after the program's path, if any
    } cases[] = {
        {"no UnZip library", L"good.zip", Course::NoLibrary, false, libraryLine},
        {"an UnZip library of the wrong kind", L"good.zip", Course::LibraryOfTheWrongKind, false, libraryLine},
        {"none beside the launcher, another program's in the system folder", L"good.zip",
         Course::AnotherLibraryInTheSystemFolder, false, libraryLine},
        {"wrong password", L"wrongpw.zip", Course::AsShipped, true, L""},
        {"damaged archive", L"damaged.zip", Course::AsShipped, true, L""},
        {"no SESSION1\\main.exe in the archive", L"nomain.zip", Course::AsShipped, false, L""},
        {"a main.exe that needs a library the course does not ship", L"needslibrary.zip", Course::AsShipped, false,
         L""},
        {"a QOX.ini that cannot be read", L"good.zip", Course::UnreadableQoxIni, true, iniLine},
    };
    const std::wstring notStarted =
        L"The session program could not be started:\r\n\r\n" + temp_ + L"SESSION1\\main.exe";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseArchive(c.archive);
        if (c.course == Course::NoLibrary) DeleteFileW((app_ / L"unzip32.dll").c_str());
        if (c.course == Course::LibraryOfTheWrongKind) qox::test::WriteFileBytes(app_ / L"unzip32.dll", "MZ, no more");
        if (c.course == Course::UnreadableQoxIni) CreateDirectoryW((app_ / L"QOX.ini").c_str(), nullptr);
        std::optional<SystemFolderLibrary> another;
        if (c.course == Course::AnotherLibraryInTheSystemFolder) {
            DeleteFileW((app_ / L"unzip32.dll").c_str());
            another.emplace(app_ / L"standin-record.txt");
            ASSERT_TRUE(another->placed());
        }
        DeleteFileW(record_.c_str());
        // An earlier session's folder: the clean-up of all sessions still runs.
        CreateDirectoryW((temp_ + L"SESSION3").c_str(), nullptr);

        std::vector<qox::test::BoxReport> boxes;
        EXPECT_EQ(RunLauncherAnsweringBoxes(boxes, c.libraryMessage ? 2 : 1), 2);

        ASSERT_EQ(boxes.size(), c.libraryMessage ? 2u : 1u);
        if (c.libraryMessage) {
            EXPECT_FALSE(boxes[0].text.empty());
            EXPECT_LT(boxes[0].text.size(), 2000u);
            EXPECT_NE(boxes[0].text.substr(0, notStarted.size()), notStarted);
            EXPECT_FALSE(boxes[0].icon);
        }
        const qox::test::BoxReport& last = boxes.back();
        EXPECT_EQ(last.title, L"QOX");
        EXPECT_EQ(last.text, c.line.empty() ? notStarted : notStarted + L"\r\n\r\n" + c.line);
        EXPECT_EQ(last.buttons, L"OK");
        EXPECT_TRUE(last.icon);
        EXPECT_FALSE(SessionRan());
        EXPECT_FALSE(PathExists(temp_ + L"SESSION3"));
        EXPECT_FALSE(PathExists(temp_ + L"SESSION1"));
        // The copy goes too, whether or not anything was extracted from it.
        EXPECT_FALSE(PathExists(temp_ + L"SESSION1.zip"));
        // Never loaded, never called.
        if (another) {
            EXPECT_EQ(qox::test::ReadFileBytes(another->record()), "");
        }
        another.reset();
        ClearSessionsFromTemp();
        RemoveDirectoryW((app_ / L"QOX.ini").c_str());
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

// A course folder so deep that QOX.ini's full path passes the classic limit
// of 260 characters: its password is used all the same.
TEST_F(Road, ThePasswordComesFromQoxIniAtAnyPathLength) {
    std::wstring course = rt::LongPathForm(app_.path());
    while (course.size() - 4 + std::wstring(L"\\QOX.ini").size() <= 280) {
        course += L"\\Project management course, every session";
        ASSERT_TRUE(CreateDirectoryW(course.c_str(), nullptr));
    }
    ASSERT_GT(course.size() - 4 + std::wstring(L"\\QOX.ini").size(), 260u);
    for (const wchar_t* file : {L"QOX.exe", L"unzip32.dll"})
        ASSERT_TRUE(CopyFileW((app_ / file).c_str(), (course + L"\\" + file).c_str(), FALSE)) << file;
    ASSERT_TRUE(CopyFileW(qox::e2e::Fixture(L"secret.zip").c_str(), (course + L"\\QOXSESS1.bak").c_str(), FALSE));
    qox::test::WriteFileBytes(course + L"\\QOX.ini", "[Archive]\r\nPassword=s3cret pass\r\n");

    // Windows' CreateProcess takes no program at such a path; Wine starts it
    // from a Unix shell, as a publisher who tried it did.
    EXPECT_EQ(qox::test::RunFromUnixShell(course.substr(4) + L"\\QOX.exe",
                                          {{"QOX_SESSION_RECORD", record_}, {"QOX_SESSION_SECONDS", L"0"}}, 60000),
              0);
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
