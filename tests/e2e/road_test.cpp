// The session-1 road end to end: the real QOX.exe and unzip32.dll in a scratch
// application folder, session archives made by 7-Zip, the demo session
// program as SESSION1\main.exe, and message boxes read and answered from a
// second process as a user would.
#include <gtest/gtest.h>

#include <string>

#include "qox_test_support.h"

namespace {

using qox::test::PathExists;
using qox::test::ReadFileBytes;
using qox::test::ScratchDir;

std::wstring Fixture(const wchar_t* name) { return qox::test::BuildDir() + L"\\tests\\e2e\\fixtures\\" + name; }
std::wstring SessionProgram() { return qox::test::BuildDir() + L"\\democourse\\SESSION1\\main.exe"; }

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = qox::test::TempFolder();
        ClearSessionsFromTemp();
        ASSERT_TRUE(CopyFileW((qox::test::DistDir() + L"\\QOX.exe").c_str(), (app_ / L"QOX.exe").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileW((qox::test::DistDir() + L"\\unzip32.dll").c_str(), (app_ / L"unzip32.dll").c_str(), FALSE));
        record_ = app_ / L"session-record.txt";
        SetEnvironmentVariableW(L"QOX_SESSION_RECORD", record_.c_str());
        SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"0");
        SetEnvironmentVariableW(L"QOX_SESSION_EXIT", nullptr);
    }
    void TearDown() override {
        ClearSessionsFromTemp();
        for (const wchar_t* v : {L"QOX_SESSION_RECORD", L"QOX_SESSION_SECONDS", L"QOX_SESSION_EXIT"})
            SetEnvironmentVariableW(v, nullptr);
    }

    void ClearSessionsFromTemp() {
        for (int n = 1; n <= 6; ++n) {
            qox::test::RemoveTree(temp_ + L"SESSION" + std::to_wstring(n));
            qox::test::RemoveTree(temp_ + L"SESSION" + std::to_wstring(n) + L".zip");
        }
        qox::test::RemoveTree(temp_ + L"QOXSESS1.bak");
    }

    void UseArchive(const wchar_t* fixture) {
        ASSERT_TRUE(CopyFileW(Fixture(fixture).c_str(), (app_ / L"QOXSESS1.bak").c_str(), FALSE)) << fixture;
    }

    // Runs QOX.exe from the application folder to its end; -2 when it did not end.
    int32_t RunLauncher() {
        HANDLE p = qox::test::StartProcess(L"\"" + (app_ / L"QOX.exe") + L"\"", app_.path());
        if (!p) return -3;
        int32_t code = qox::test::WaitExit(p, 120000);
        if (code == -1 && WaitForSingleObject(p, 0) != WAIT_OBJECT_0) {
            TerminateProcess(p, 1);
            code = -2;
        }
        CloseHandle(p);
        return code;
    }

    bool SessionRan() { return PathExists(record_); }
    bool AnySessionLeft() {
        for (int n = 1; n <= 6; ++n) {
            if (PathExists(temp_ + L"SESSION" + std::to_wstring(n))) return true;
            if (PathExists(temp_ + L"SESSION" + std::to_wstring(n) + L".zip")) return true;
        }
        return false;
    }

    ScratchDir app_;
    std::wstring temp_, record_;
};

TEST_F(Road, ANormalRunRunsTheSessionFromTheTemporaryFolderAndLeavesNothing) {
    UseArchive(L"good.zip");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(mem), "hello", 6);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();

    EXPECT_EQ(RunLauncher(), 0);

    ASSERT_TRUE(SessionRan());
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

// An extraction that fails shows what the library printed under the
// application's title; after the user closes the box the road goes on to
// the clean-up.
TEST_F(Road, AFailedExtractionShowsTheLibrarysTextAndTheRoadGoesOn) {
    const struct {
        const wchar_t* archive;
        const char* what;
    } cases[] = {{L"wrongpw.zip", "wrong password"}, {L"damaged.zip", "damaged archive"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseArchive(c.archive);
        DeleteFileW(record_.c_str());
        qox::test::BoxAnswerer box(L"QOX", L"OK", 60000);
        EXPECT_EQ(RunLauncher(), 0);
        qox::test::BoxReport r = box.Finish();
        ASSERT_TRUE(r.found);
        EXPECT_FALSE(r.text.empty());
        EXPECT_LT(r.text.size(), 2000u);
        EXPECT_EQ(r.buttons, L"OK");
        EXPECT_FALSE(r.icon);
        EXPECT_FALSE(SessionRan());
        EXPECT_FALSE(AnySessionLeft());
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
    EXPECT_NE(code, 0);
    EXPECT_FALSE(SessionRan());
    EXPECT_TRUE(PathExists(temp_ + L"SESSION2"));
}

TEST_F(Road, AMissingUnzipLibraryIsSilentAndTheRoadStillCleansUp) {
    UseArchive(L"good.zip");
    DeleteFileW((app_ / L"unzip32.dll").c_str());
    CreateDirectoryW((temp_ + L"SESSION3").c_str(), nullptr);
    // No box: the launcher ends on its own, and nothing was extracted or run.
    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_FALSE(SessionRan());
    EXPECT_FALSE(PathExists(temp_ + L"SESSION3"));
    // The clean-up removes a session's archive copy only with its folder, and
    // nothing brought SESSION1 into the temporary folder.
    EXPECT_TRUE(PathExists(temp_ + L"SESSION1.zip"));
    EXPECT_FALSE(PathExists(temp_ + L"SESSION1"));
}

TEST_F(Road, TheSessionProgramsExitCodeChangesNothing) {
    UseArchive(L"good.zip");
    SetEnvironmentVariableW(L"QOX_SESSION_EXIT", L"42");
    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_TRUE(SessionRan());
    EXPECT_FALSE(AnySessionLeft());
}

}  // namespace
