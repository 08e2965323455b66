// The termination of the process that owns a top-level window
// (KillWindowProcess), on real processes.
#include <gtest/gtest.h>

#include "frmMain.h"
#include "qox_test_support.h"
#include "tree_child.h"
#include "win_handles.h"

namespace {

using qox::search_test::kClosedExitCode;
using qox::search_test::TreeProcess;

class KillingMain : public frmMain {
public:
    using frmMain::KillWindowProcess;
};

TEST(KillWindowProcess, EndsTheProcessThatOwnsTheTopLevelWindow) {
    TreeProcess app("flash_app");
    ASSERT_TRUE(app.ready());
    KillingMain main;
    main.KillWindowProcess(app.Title(L"Adobe Flash Player 10 session"));
    // Terminated with exit code 0, not closed (which gives 7).
    EXPECT_EQ(qox::test::WaitExit(app.process(), 60000), 0);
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
    ASSERT_EQ(FindWindowA(nullptr, std::string(title.begin(), title.end()).c_str()), own);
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
