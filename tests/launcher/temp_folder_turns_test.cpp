// The turns that launchers take at one temporary folder, with real processes:
// the test program runs copies of itself as the other launcher and as a
// session program.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "qox_test_support.h"
#include "temp_folder_turns.h"
#include "win_handles.h"

namespace {

const wchar_t kSleepSeconds[] = L"QOX_TURNS_CHILD_SLEEP";
const wchar_t kHoldFolder[] = L"QOX_TURNS_CHILD_FOLDER";
const wchar_t kHoldMark[] = L"QOX_TURNS_CHILD_MARK";
constexpr UINT kSleptExitCode = 7;

std::wstring Env(const wchar_t* name) {
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : L"";
}

// The children, before any test runs. With a folder: takes its turn, marks
// that it holds it, and ends two seconds later without giving it back, as a
// launcher that is ended from outside. With only a sleep: a session program
// that stays that many seconds.
const bool kChildRan = [] {
    const std::wstring folder = Env(kHoldFolder), seconds = Env(kSleepSeconds);
    if (!folder.empty()) {
        TempFolderTurns turns(folder);
        TempFolderTurns::Turn turn = turns.Take();
        if (turn.held()) qox::test::WriteFileBytes(Env(kHoldMark), "held");
        Sleep(2000);
        ExitProcess(turn.held() ? 0 : 1);
    }
    if (!seconds.empty()) {
        Sleep(static_cast<DWORD>(_wtoi(seconds.c_str())) * 1000);
        ExitProcess(kSleptExitCode);
    }
    return false;
}();

using qox::test::ShortForm;

// Whether another thread can take the turn of this folder spelling within a moment.
bool FreeForAnotherThread(const std::wstring& folder) {
    bool held = false;
    std::thread other([&] { held = TempFolderTurns(folder).Take(200).held(); });
    other.join();
    return held;
}

TEST(TempFolderTurns, ALauncherWaitsABoundedTimeAndTheTurnIsFreeOnceItsHolderEnds) {
    qox::test::ScratchDir folder;
    const std::wstring mark = folder / L"held";
    SetEnvironmentVariableW(kHoldFolder, (folder.path() + L"\\").c_str());
    SetEnvironmentVariableW(kHoldMark, mark.c_str());
    rt::Handle holder(qox::test::StartProcess(L"\"" + qox::test::ThisExe() + L"\""));
    SetEnvironmentVariableW(kHoldFolder, nullptr);
    SetEnvironmentVariableW(kHoldMark, nullptr);
    ASSERT_TRUE(holder);
    for (int i = 0; i < 400 && !qox::test::PathExists(mark); ++i) Sleep(50);
    ASSERT_TRUE(qox::test::PathExists(mark));

    TempFolderTurns turns(folder.path() + L"\\");
    // Taken elsewhere: the wait ends, and the launcher goes on without the turn.
    EXPECT_FALSE(turns.Take(300).held());
    // The holder ends without giving the turn back; it is free all the same.
    TempFolderTurns::Turn turn = turns.Take(30000);
    EXPECT_TRUE(turn.held());
    EXPECT_EQ(qox::test::WaitExit(holder.get(), 10000), 0);
    turn.Release();
    EXPECT_TRUE(FreeForAnotherThread(folder.path()));
}

TEST(TempFolderTurns, EverySpellingOfAFolderSharesOneTurnAndOtherFoldersHaveTheirOwn) {
    qox::test::ScratchDir scratch;
    const std::wstring folder = scratch / L"Temporary Files Of Learner";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((scratch / L"Other").c_str(), nullptr));
    ASSERT_NE(ShortForm(folder), folder);

    TempFolderTurns turns(folder + L"\\");
    TempFolderTurns::Turn turn = turns.Take(1000);
    ASSERT_TRUE(turn.held());
    const struct {
        const char* what;
        std::wstring spelling;
        bool free;
    } cases[] = {
        {"the short form", ShortForm(folder) + L"\\", false},
        {"another case, no trailing backslash", scratch.path() + L"\\TEMPORARY files of learner", false},
        {"doubled and forward separators", scratch.path() + L"\\\\Temporary Files Of Learner/", false},
        {"another folder", scratch / L"Other\\", true},
    };
    for (const auto& c : cases) EXPECT_EQ(FreeForAnotherThread(c.spelling), c.free) << c.what;
}

class RecordedSession : public ::testing::Test {
protected:
    // Starts a copy of this program at `path` that stays a minute.
    HANDLE StartSession(const std::wstring& path) {
        EXPECT_TRUE(CopyFileW(qox::test::ThisExe().c_str(), path.c_str(), FALSE));
        SetEnvironmentVariableW(kSleepSeconds, L"60");
        HANDLE process = qox::test::StartProcess(L"\"" + path + L"\"");
        SetEnvironmentVariableW(kSleepSeconds, nullptr);
        return process;
    }
    static bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
    void TearDown() override {
        for (HANDLE p : {session_.get(), other_.get()})
            if (p != nullptr) TerminateProcess(p, 1);
    }
    qox::test::ScratchDir folder_;
    rt::Handle session_, other_;
};

// A later start ends the session that the latest start recorded, whether its
// window shows or not, and nothing else.
TEST_F(RecordedSession, IsEndedOnlyWhileItRunsTheSessionProgramOfTheFolder) {
    const std::wstring program = folder_ / L"main.exe";
    session_.reset(StartSession(program));
    other_.reset(StartSession(folder_ / L"other.exe"));
    ASSERT_TRUE(session_);
    ASSERT_TRUE(other_);
    TempFolderTurns turns(folder_.path() + L"\\");

    // The record names a process that runs another program: it stays.
    turns.RecordSession(turns.BeginStart(), other_.get());
    TempFolderTurns(folder_.path() + L"\\").EndRecordedSession(program);
    EXPECT_TRUE(Running(other_.get()));

    // A start that is no longer the latest records nothing.
    const int64_t earlier = turns.BeginStart();
    const int64_t later = TempFolderTurns(folder_.path()).BeginStart();
    EXPECT_GT(later, earlier);
    EXPECT_FALSE(turns.IsLatestStart(earlier));
    turns.RecordSession(earlier, session_.get());
    TempFolderTurns(folder_.path()).EndRecordedSession(program);
    EXPECT_TRUE(Running(session_.get()));

    // The latest start's session program, named in its short form: ended, and
    // gone once the call returns.
    const int64_t latest = turns.BeginStart();
    EXPECT_TRUE(turns.IsLatestStart(latest));
    turns.RecordSession(latest, session_.get());
    TempFolderTurns(folder_.path()).EndRecordedSession(ShortForm(folder_.path()) + L"\\main.exe");
    EXPECT_FALSE(Running(session_.get()));
    EXPECT_EQ(qox::test::WaitExit(session_.get(), 0), 0);
    EXPECT_TRUE(Running(other_.get()));
}

// A session whose start has cleaned up after it is not ended by a later start.
TEST_F(RecordedSession, AForgottenSessionIsNotEnded) {
    const std::wstring program = folder_ / L"main.exe";
    session_.reset(StartSession(program));
    ASSERT_TRUE(session_);
    TempFolderTurns turns(folder_.path());
    const int64_t start = turns.BeginStart();
    turns.RecordSession(start, session_.get());
    turns.ForgetSession(start);
    TempFolderTurns(folder_.path()).EndRecordedSession(program);
    EXPECT_TRUE(Running(session_.get()));
}

}  // namespace
