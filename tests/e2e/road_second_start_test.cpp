// A second start of the launcher while the first one's session is open, or
// right after the first (a double click taken twice): the later start
// replaces the open session, the launchers take turns at the temporary
// folder, and the one whose session was replaced leaves the folder to the
// later one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qox_test_support.h"
#include "road_fixture.h"
#include "win_handles.h"

namespace {

using qox::e2e::BoxTextShown;
using qox::e2e::Road;
using qox::test::PathExists;

class SecondStart : public Road {
protected:
    // The session that the next launcher runs: how long it stays, and the
    // code with which it ends by itself.
    void NextSession(int seconds, int exitCode) {
        SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", std::to_wstring(seconds).c_str());
        SetEnvironmentVariableW(L"QOX_SESSION_EXIT", std::to_wstring(exitCode).c_str());
    }

    // Waits until the launcher has ended (at most two minutes), closing and
    // keeping any box titled as the launcher's that shows meanwhile. Its exit
    // code, -2 when it did not end.
    int32_t WaitWatchingForBoxes(HANDLE launcher) {
        for (int i = 0; i < 2400 && WaitForSingleObject(launcher, 50) == WAIT_TIMEOUT; ++i) {
            std::wstring text = BoxTextShown(qox::e2e::kBoxTitle);
            if (text.empty()) continue;
            boxes_.push_back(text);
            if (HWND box = FindWindowW(L"#32770", qox::e2e::kBoxTitle)) PostMessageW(box, WM_COMMAND, IDOK, 0);
            for (int t = 0; t < 100 && BoxTextShown(qox::e2e::kBoxTitle) == text; ++t) Sleep(20);
        }
        return WaitLauncher(launcher, 0);
    }

    std::vector<std::wstring> boxes_;
};

TEST_F(SecondStart, AStartWhileASessionIsOpenEndsItRunsItsOwnAndTheFirstLeavesTheFolderToIt) {
    UseArchive(L"good.zip");
    // The first session would stay 25 seconds and then end with 5.
    NextSession(25, 5);
    HANDLE first = StartLauncher();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitForSession());
    rt::Handle firstSession(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                        std::stoul(RecordValue("pid"))));
    ASSERT_TRUE(firstSession);
    for (int i = 0; i < 200 && !FindWindowW(nullptr, L"Adobe Flash Player 10"); ++i) Sleep(50);
    ASSERT_NE(FindWindowW(nullptr, L"Adobe Flash Player 10"), nullptr);
    // A few seconds into the session, the learner starts the course again.
    Sleep(3000);

    NextSession(5, 0);
    HANDLE second = StartLauncher();
    ASSERT_NE(second, nullptr);

    // The first launcher ends as soon as the later session runs, and leaves
    // that session and its files alone.
    EXPECT_EQ(WaitWatchingForBoxes(first), 0);
    EXPECT_TRUE(RecordValues("ended").empty());
    EXPECT_TRUE(PathExists(temp_ + L"SESSION1\\main.exe"));
    EXPECT_TRUE(PathExists(temp_ + L"SESSION1.zip"));
    // Its session was ended (code 0), not left to end by itself with 5.
    EXPECT_EQ(qox::test::WaitExit(firstSession.get(), 10000), 0);

    EXPECT_EQ(WaitWatchingForBoxes(second), 0);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    const std::vector<std::string> sessions = RecordValues("pid");
    ASSERT_EQ(sessions.size(), 2u);
    // The later session ran to its own end.
    EXPECT_EQ(RecordValues("ended"), std::vector<std::string>{sessions[1]});
    EXPECT_FALSE(AnySessionLeft());
}

// Two starts 0.1 s apart: whichever takes the temporary folder later ends
// the other's session, whether its window shows yet or not.
TEST_F(SecondStart, TwoStartsAtOnceRunOneSessionToItsEndWithNoBoxAndLeaveNothing) {
    UseArchive(L"good.zip");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        DeleteFileW(record_.c_str());
        NextSession(6, 5);
        HANDLE first = StartLauncher();
        Sleep(100);
        NextSession(4, 0);
        HANDLE second = StartLauncher();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);

        EXPECT_EQ(WaitWatchingForBoxes(first), 0);
        EXPECT_EQ(WaitWatchingForBoxes(second), 0);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        EXPECT_EQ(RecordValues("ended").size(), 1u);
        EXPECT_FALSE(AnySessionLeft());
        boxes_.clear();
    }
}

}  // namespace
