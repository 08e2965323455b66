// The guards of the session roads: the kill loop before an old session folder
// is removed gives up after ten termination attempts, and no road deletes or
// copies anything on a temporary folder that is not usable.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "frmMain.h"
#include "fso.h"
#include "modGen.h"
#include "qox_test_support.h"
#include "rt_error.h"

namespace {

class GuardedMain : public frmMain {
public:
    using frmMain::EndFlashPlayers;
    using frmMain::LaunchSession1;
    using frmMain::lblS1_Click;
    using frmMain::RunSessionLink;
    int killAttempts = 0;

protected:
    void KillWindowProcess(const std::wstring& sTitle) override {
        ++killAttempts;
        frmMain::KillWindowProcess(sTitle);
    }
};

// The launcher never ends its own process, so a Flash player window of the
// launcher itself stands for a window whose process cannot be ended: every
// search finds it again.
TEST(KillLoop, GivesUpAfterTenAttemptsAtAWindowWhoseProcessCannotBeEnded) {
    const wchar_t title[] = L"Adobe Flash Player that cannot be ended";
    HWND own = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    modGen::FoundTitle.clear();
    GuardedMain main;
    main.EndFlashPlayers();
    EXPECT_EQ(main.killAttempts, 10);
    // The search after the last attempt found the window once more.
    EXPECT_EQ(modGen::FoundTitle, title);
    DestroyWindow(own);
    modGen::FoundTitle.clear();
}

TEST(UnusableTempFolder, EveryRoadStopsWithError76BeforeDeletingOrCopyingAnything) {
    qox::test::ScratchDir dir;
    qox::test::WriteFileBytes(dir / L"a-file", "x");
    const struct {
        const char* what;
        std::wstring tmp;
    } temps[] = {
        {"too long for the launcher's buffer", L"C:\\" + std::wstring(251, L'q')},
        {"a folder that does not exist", dir / L"missing"},
        {"a file", dir / L"a-file"},
    };
    const struct {
        const char* what;
        std::function<void(GuardedMain&)> run;
    } roads[] = {
        {"the session-1 road", [](GuardedMain& m) { m.lblS1_Click(); }},
        {"a session link", [](GuardedMain& m) { m.RunSessionLink(4); }},
        {"LaunchSession1", [](GuardedMain& m) { m.LaunchSession1(); }},
    };
    qox::test::TmpVariable tmp;
    GuardedMain main;
    // The roads make their file-system object at its first use: none may be made.
    bool made = false;
    rt::SetFileSystemObjectMaker([&made] {
        made = true;
        return std::unique_ptr<rt::FileSystemObject>();
    });
    for (const auto& t : temps) {
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(road.what) + ", temporary folder " + t.what);
            tmp.Set(t.tmp);
            made = false;
            int32_t error = 0;
            try {
                road.run(main);
            } catch (const rt::RuntimeError& e) {
                error = e.number();
            }
            EXPECT_EQ(error, 76);
            EXPECT_FALSE(made);
        }
    }
    rt::SetFileSystemObjectMaker({});
}

}  // namespace
