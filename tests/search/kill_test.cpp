// The termination of the process that owns a top-level window
// (KillWindowProcess), on real processes.
#include <gtest/gtest.h>

#include "frmMain.h"
#include "modGen.h"
#include "qox_test_support.h"
#include "tree_child.h"
#include "win_handles.h"

namespace {

using qox::search_test::kClosedExitCode;
using qox::search_test::TreeProcess;

class KillingMain : public frmMain {
public:
    using frmMain::FindFlashWindow;
    using frmMain::KillWindowProcess;
};

// The player that the search found is ended whatever its title holds, and so
// is a top-level window asked for by its whole title alone.
TEST(KillWindowProcess, EndsAPlayerWhateverTheScriptOrLengthOfItsTitle) {
    const struct {
        const char* tree;
        std::wstring title;
    } players[] = {
        {"flash_app", L"Adobe Flash Player 10 session"},
        {"cyrillic_player", qox::search_test::kCyrillicPlayerTitle},
        {"long_player", qox::search_test::kLongPlayerTitle},
    };
    for (const auto& p : players) {
        for (bool afterTheSearch : {true, false}) {
            SCOPED_TRACE(std::string(p.tree) + (afterTheSearch ? ", after the search" : ", by its title alone"));
            TreeProcess app(p.tree);
            ASSERT_TRUE(app.ready());
            KillingMain main;
            modGen::FoundTitleWindow = nullptr;
            if (afterTheSearch) {
                main.FindFlashWindow();
                ASSERT_EQ(modGen::FoundTitle, app.Title(p.title));
            }
            main.KillWindowProcess(app.Title(p.title));
            // Terminated with exit code 0, not closed (which gives 7).
            EXPECT_EQ(qox::test::WaitExit(app.process(), 60000), 0);
        }
    }
    modGen::FoundTitle.clear();
}

// Windows finds a window by its title without regard to case; the process
// ended is that of the window the search found, not that of an earlier window
// whose title differs only in case.
TEST(KillWindowProcess, EndsTheWindowThatTheSearchFoundNotAnEarlierTitleTwin) {
    TreeProcess twin("upper_twin");
    // Each tree's windows go behind all others, so the player stands behind the twin.
    TreeProcess player("twin");
    ASSERT_TRUE(twin.ready());
    ASSERT_TRUE(player.ready());
    ASSERT_EQ(FindWindowW(nullptr, L"Adobe Flash Player twin"), twin.Window(L"ADOBE FLASH PLAYER TWIN"));
    KillingMain main;
    main.FindFlashWindow();
    ASSERT_EQ(modGen::FoundTitle, L"Adobe Flash Player twin");
    main.KillWindowProcess(modGen::FoundTitle);
    EXPECT_EQ(qox::test::WaitExit(player.process(), 60000), 0);
    EXPECT_EQ(twin.Close(), kClosedExitCode);
    modGen::FoundTitle.clear();
}

TEST(KillWindowProcess, LeavesProcessesAloneForAChildsTitleOrAnUnknownTitle) {
    TreeProcess app("flash_app");
    ASSERT_TRUE(app.ready());
    KillingMain main;
    main.KillWindowProcess(app.Title(L"Stage"));  // a child window's title
    main.KillWindowProcess(app.Title(L"No such window"));
    main.KillWindowProcess(L"");
    // Still alive: it closes itself when asked.
    EXPECT_EQ(app.Close(), kClosedExitCode);
}

// A player embedded in another program: the window that the search remembered
// is a child bearing the player's title, and no top-level window bears it.
TEST(KillWindowProcess, LeavesAloneTheProcessOfARememberedChildWindow) {
    TreeProcess app("child_then_top");
    ASSERT_TRUE(app.ready());
    const std::wstring title = app.Title(L"Adobe Flash Player inner");
    ASSERT_NE(app.Window(L"Adobe Flash Player inner"), nullptr);
    KillingMain main;
    modGen::FoundTitleWindow = app.Window(L"Adobe Flash Player inner");
    main.KillWindowProcess(title);
    modGen::FoundTitleWindow = nullptr;
    EXPECT_EQ(app.Close(), kClosedExitCode);
}

// The exit code that the child below chooses once KillWindowProcess has
// returned; a terminated process ends with 0 instead.
constexpr UINT kOwnWindowSurvived = 23;

// The child of the self-guard test: asks KillWindowProcess to end the owner
// of its own Flash player window, then ends with a code of its own.
TEST(KillWindowProcess, DISABLED_OwnWindowChild) {
    const std::wstring title = L"Adobe Flash Player own window " + std::to_wstring(GetCurrentProcessId());
    HWND own = CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    // The launcher finds the window by its title as this does.
    ASSERT_EQ(FindWindowW(nullptr, title.c_str()), own);
    KillingMain main;
    main.KillWindowProcess(title);
    ExitProcess(kOwnWindowSurvived);
}

TEST(KillWindowProcess, NeverEndsTheLauncherItself) {
    int32_t code = qox::test::RunProcess(L"\"" + qox::test::ThisExe() +
                                         L"\" --gtest_also_run_disabled_tests --gtest_filter=KillWindowProcess.DISABLED_OwnWindowChild");
    EXPECT_EQ(code, static_cast<int32_t>(kOwnWindowSurvived)) << "0: the child ended itself";
}

TEST(KillWindowProcess, DoesNothingForAProcessThatCannotBeOpenedForTermination) {
    TreeProcess app("flash_app", {.refuseTermination = true, .holdOpen = L""});
    ASSERT_TRUE(app.ready());
    rt::Handle probe(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, GetProcessId(app.process())));
    if (probe) GTEST_SKIP() << "this Windows grants PROCESS_TERMINATE despite the process's own DACL";
    KillingMain main;
    main.KillWindowProcess(app.Title(L"Adobe Flash Player 10 session"));
    EXPECT_EQ(app.Close(), kClosedExitCode);
}

}  // namespace
