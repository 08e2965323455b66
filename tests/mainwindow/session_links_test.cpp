// The session links on real archives in the real temporary folder: the old
// folder's session program is ended, the old folder and a stale copy removed,
// the archive copied and extracted, and the session program opened through the
// shell without waiting. The links run in a copy of this program in an
// application folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "events.h"
#include "main_window_test_support.h"
#include "qox_test_support.h"

namespace {

using qox::test::AppFolder;
using qox::test::PathExists;
using qox::test::TempFolder;

rt::Label frmMain::*const kSessionLabels[6] = {&frmMain::lblS1, &frmMain::lblS2, &frmMain::lblS3,
                                               &frmMain::lblS4, &frmMain::lblS5, &frmMain::lblS6};

std::wstring Session(int n) { return TempFolder() + L"SESSION" + std::to_wstring(n); }

// What the session links leave in the temporary folder, removed before and
// after each test (the temporary folder is shared with the other tests under
// the same lock).
class SessionLinks : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override {
        if (go_) {
            SetEvent(go_);
            for (HANDLE p : programs_) WaitForSingleObject(p, 30000);
        }
        for (HANDLE p : programs_) CloseHandle(p);
        if (go_) CloseHandle(go_);
        Clear();
    }
    static void Clear() {
        for (int n = 1; n <= 6; ++n) {
            qox::test::RemoveTree(Session(n));
            qox::test::RemoveTree(Session(n) + L".zip");
            qox::test::RemoveTree(TempFolder() + L"QOXSESS" + std::to_wstring(n) + L".bak");
        }
    }

    // The event that keeps every started session program running until the test ends.
    void HoldSessionPrograms() { go_ = CreateEventW(nullptr, TRUE, FALSE, L"QOXTestSessionGo"); }

    // The session program that started in SESSION<n>, still running; null when none started.
    HANDLE RunningProgram(int n) {
        std::wstring record = Session(n) + L"\\started.txt";
        if (!qox::test::WaitForFile(record)) return nullptr;
        DWORD pid = std::stoul(qox::test::ReadFileBytes(record));
        HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (p) programs_.push_back(p);
        return p;
    }

    HANDLE go_ = nullptr;
    std::vector<HANDLE> programs_;
};

#ifdef QOX_TEST_UNZIP32_UNIX
// An application folder with the UnZip library and the session archives.
void ShipArchives(const AppFolder& app) {
    CopyFileW(qox::test::UnixToWindowsPath(QOX_TEST_UNZIP32_UNIX).c_str(), (app / L"unzip32.dll").c_str(), FALSE);
    for (int n = 1; n <= 6; ++n) {
        std::wstring name = L"QOXSESS" + std::to_wstring(n) + L".bak";
        CopyFileW((qox::test::UnixToWindowsPath(QOX_TEST_ARCHIVES_UNIX) + L"\\" + name).c_str(), (app / name).c_str(),
                  FALSE);
    }
}
#endif

TEST_F(SessionLinks, ClickEndsTheOldSessionReplacesItsFolderAndStartsTheProgramWithoutWaiting) {
#ifndef QOX_TEST_UNZIP32_UNIX
    GTEST_SKIP() << "the UnZip library is not part of this build";
#else
    AppFolder app;
    ShipArchives(app);
    // The old SESSION4 with a running session program that shows a Flash player window.
    CreateDirectoryW(Session(4).c_str(), nullptr);
    qox::test::WriteFileBytes(Session(4) + L"\\old.txt", "old");
    CopyFileW(qox::test::ThisExe().c_str(), (Session(4) + L"\\player.exe").c_str(), FALSE);
    HANDLE player = qox::test::StartProcess(L"\"" + Session(4) +
                                            L"\\player.exe\" --gtest_also_run_disabled_tests "
                                            L"--gtest_filter=SessionLinkChildren.DISABLED_FlashPlayerChild");
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 600 && !FindWindowW(nullptr, L"Adobe Flash Player 10"); ++i) Sleep(100);
    ASSERT_NE(FindWindowW(nullptr, L"Adobe Flash Player 10"), nullptr);
    qox::test::WriteFileBytes(TempFolder() + L"QOXSESS4.bak", "stale");
    qox::test::WriteFileBytes(Session(4) + L".zip", "an older copy");
    HoldSessionPrograms();

    SetEnvironmentVariableW(L"QOX_TEST_SESSIONS", L"4");
    EXPECT_EQ(app.RunChild("SessionLinkChildren.DISABLED_ClickSessionLabelsChild"), 0);

    EXPECT_NE(qox::test::WaitExit(player, 30000), -1) << "the old session program was terminated";
    if (WaitForSingleObject(player, 0) != WAIT_OBJECT_0) TerminateProcess(player, 2);
    CloseHandle(player);
    EXPECT_FALSE(PathExists(Session(4) + L"\\old.txt"));
    EXPECT_FALSE(PathExists(Session(4) + L"\\player.exe"));
    EXPECT_FALSE(PathExists(TempFolder() + L"QOXSESS4.bak"));
    EXPECT_EQ(qox::test::ReadFileBytes(Session(4) + L".zip"), qox::test::ReadFileBytes(app / L"QOXSESS4.bak"));
    EXPECT_TRUE(PathExists(Session(4) + L"\\main.exe"));
    // The link returned while the program it started still runs.
    HANDLE program = RunningProgram(4);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(WaitForSingleObject(program, 0), static_cast<DWORD>(WAIT_TIMEOUT));
#endif
}

TEST_F(SessionLinks, EachLinkExtractsAndStartsItsOwnSessionAndLeavesItInPlace) {
#ifndef QOX_TEST_UNZIP32_UNIX
    GTEST_SKIP() << "the UnZip library is not part of this build";
#else
    AppFolder app;
    ShipArchives(app);
    HoldSessionPrograms();
    SetEnvironmentVariableW(L"QOX_TEST_SESSIONS", L"2 3 4 5 6");
    EXPECT_EQ(app.RunChild("SessionLinkChildren.DISABLED_ClickSessionLabelsChild"), 0);
    for (int n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(PathExists(Session(n) + L".zip"));
        EXPECT_TRUE(PathExists(Session(n) + L"\\main.exe"));
        HANDLE program = RunningProgram(n);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(WaitForSingleObject(program, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    EXPECT_FALSE(PathExists(Session(1)));
#endif
}

// A read-only course archive and a read-only copy left by an earlier run: the
// link replaces the copy, and its own copy is not read-only.
TEST_F(SessionLinks, AReadOnlyArchiveAndAReadOnlyLeftCopyGiveAWritableCopy) {
#ifndef QOX_TEST_UNZIP32_UNIX
    GTEST_SKIP() << "the UnZip library is not part of this build";
#else
    AppFolder app;
    ShipArchives(app);
    ASSERT_TRUE(SetFileAttributesW((app / L"QOXSESS3.bak").c_str(), FILE_ATTRIBUTE_READONLY));
    qox::test::WriteFileBytes(Session(3) + L".zip", "an older copy");
    ASSERT_TRUE(SetFileAttributesW((Session(3) + L".zip").c_str(), FILE_ATTRIBUTE_READONLY));
    HoldSessionPrograms();
    SetEnvironmentVariableW(L"QOX_TEST_SESSIONS", L"3");
    EXPECT_EQ(app.RunChild("SessionLinkChildren.DISABLED_ClickSessionLabelsChild"), 0);

    EXPECT_EQ(qox::test::ReadFileBytes(Session(3) + L".zip"), qox::test::ReadFileBytes(app / L"QOXSESS3.bak"));
    EXPECT_FALSE(GetFileAttributesW((Session(3) + L".zip").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(RunningProgram(3), nullptr);
#endif
}

TEST_F(SessionLinks, AMissingArchiveEndsTheProgramWithTheRunTimesMessage) {
    AppFolder app(L"QOXLinks");  // without QOXSESS5.bak; a title that no other test's boxes bear
    qox::test::WriteFileBytes(TempFolder() + L"QOXSESS5.bak", "stale");
    qox::test::BoxAnswerer box(L"QOXLinks", L"OK");
    SetEnvironmentVariableW(L"QOX_TEST_SESSIONS", L"5");
    EXPECT_EQ(app.RunChild("SessionLinkChildren.DISABLED_ClickSessionLabelsChild"), 1);
    qox::test::BoxReport seen = box.Finish();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, L"Run-time error '53':\r\n\r\nFile not found");
    // The stale copy went before the copy failed; nothing was extracted.
    EXPECT_FALSE(PathExists(TempFolder() + L"QOXSESS5.bak"));
    EXPECT_FALSE(PathExists(Session(5) + L".zip"));
    EXPECT_FALSE(PathExists(Session(5)));
}

TEST_F(SessionLinks, LaunchSession1TakesTheBareArchiveNameFromTheCurrentFolder) {
#ifndef QOX_TEST_UNZIP32_UNIX
    GTEST_SKIP() << "the UnZip library is not part of this build";
#else
    AppFolder app;
    CopyFileW(qox::test::UnixToWindowsPath(QOX_TEST_UNZIP32_UNIX).c_str(), (app / L"unzip32.dll").c_str(), FALSE);
    qox::test::ScratchDir current;
    CopyFileW((qox::test::UnixToWindowsPath(QOX_TEST_ARCHIVES_UNIX) + L"\\QOXSESS1.bak").c_str(),
              (current / L"QOXSESS1.bak").c_str(), FALSE);
    CreateDirectoryW(Session(1).c_str(), nullptr);
    qox::test::WriteFileBytes(Session(1) + L"\\old.txt", "old");
    HoldSessionPrograms();
    EXPECT_EQ(app.RunChild("SessionLinkChildren.DISABLED_LaunchSession1Child", current.path()), 0);
    EXPECT_FALSE(PathExists(Session(1) + L"\\old.txt"));
    EXPECT_TRUE(PathExists(Session(1) + L"\\main.exe"));
    EXPECT_FALSE(PathExists(Session(1) + L".zip"));  // nothing is copied
    EXPECT_NE(RunningProgram(1), nullptr);
#endif
}

// The session-1 road in the application's own process: the pointer, the
// hourglass while the road runs, is the default one again at its end.
TEST_F(SessionLinks, TheSessionOneRoadEndsWithTheDefaultPointer) {
#ifndef QOX_TEST_UNZIP32_UNIX
    GTEST_SKIP() << "the UnZip library is not part of this build";
#else
    AppFolder app;
    ShipArchives(app);
    const std::wstring seen = app / L"pointer.txt";
    SetEnvironmentVariableW(L"QOX_TEST_POINTER_RECORD", seen.c_str());
    EXPECT_EQ(app.RunChild("SessionLinkChildren.DISABLED_SessionOneRoadChild"), 0);
    SetEnvironmentVariableW(L"QOX_TEST_POINTER_RECORD", nullptr);
    // Written by the child after the road returned.
    EXPECT_EQ(qox::test::RecordValue(seen, L"pointer"), L"0");
    EXPECT_EQ(qox::test::RecordValue(seen, L"cursor"), L"arrow");
    EXPECT_EQ(qox::test::RecordValue(seen, L"exit"), L"0");
    EXPECT_FALSE(PathExists(Session(1)));
    EXPECT_FALSE(PathExists(Session(1) + L".zip"));
#endif
}

// Runs the session-1 road and writes down the pointer it leaves.
TEST(SessionLinkChildren, DISABLED_SessionOneRoadChild) {
    qox::test::TestMain& w = qox::test::LoadedMainWindow();
    w.lblS1_Click();
    const char* record = std::getenv("QOX_TEST_POINTER_RECORD");
    ASSERT_NE(record, nullptr);
    std::string text = "pointer=" + std::to_string(rt::Screen::MousePointer()) + "\ncursor=" +
                       (GetCursor() == LoadCursorW(nullptr, IDC_ARROW) ? "arrow" : "other") +
                       "\nexit=" + std::to_string(w.ExitCode()) + "\n";
    std::wstring path(record, record + strlen(record));
    qox::test::WriteFileBytes(path, text);
}

// Clicks the session labels whose numbers QOX_TEST_SESSIONS lists.
TEST(SessionLinkChildren, DISABLED_ClickSessionLabelsChild) {
    const char* sessions = std::getenv("QOX_TEST_SESSIONS");
    ASSERT_NE(sessions, nullptr);
    frmMain& w = qox::test::LoadedMainWindow();
    std::istringstream list(sessions);
    int n;
    while (list >> n) {
        qox::test::ClickLabel(w, w.*kSessionLabels[n - 1]);
        EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerDefault);
    }
}

TEST(SessionLinkChildren, DISABLED_LaunchSession1Child) { qox::test::LoadedMainWindow().LaunchSession1(); }

// A session program's Flash player window, until it is terminated (or two minutes pass).
TEST(SessionLinkChildren, DISABLED_FlashPlayerChild) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QOXTestFlashPlayer";
    RegisterClassW(&wc);
    HWND w = CreateWindowW(L"QOXTestFlashPlayer", L"Adobe Flash Player 10", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 1200; ++i) {
        rt::DoEvents();
        Sleep(100);
    }
}

}  // namespace
