// The start-up course of the splash window, on the real window and timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events.h"
#include "frmSplash.h"
#include "qox_test_support.h"

namespace {

void PutTextOnClipboard(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    size_t n = strlen(text) + 1;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(mem), text, n);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
}

// A guard of the tests' own: a message loop that does not end by itself is
// ended when this thread timer fires.
bool g_guardFired = false;
void CALLBACK EndLoopAfterGuardTime(HWND, UINT, UINT_PTR, DWORD) {
    g_guardFired = true;
    PostQuitMessage(99);
}

struct StartUpRecord {
    std::vector<std::wstring> captions;
    int32_t ticksAtMainLoad = -1;
    bool timerEnabledAtMainLoad = true;
    bool visibleAtMainLoad = false;
    int mainLoads = 0;
    bool ended = false;
    bool unloadedBeforeEnd = false;
};

TEST(StartUp, TheSplashWalksItsStatusLineLoadsTheMainWindowOnceAndEnds) {
    PutTextOnClipboard("left from before");
    StartUpRecord rec;
    frmSplash* self = nullptr;
    frmSplash splash(
        [&](frmSplash& s) {
            ++rec.mainLoads;
            rec.ticksAtMainLoad = s.SplashTicks;
            rec.timerEnabledAtMainLoad = s.Timer1.Enabled();
            rec.visibleAtMainLoad = s.Visible();
            // The status line keeps its last caption while the session road runs.
            EXPECT_EQ(s.lbl1.Caption(), L"Applying Preferences....");
        },
        [&] {
            rec.ended = true;
            rec.unloadedBeforeEnd = !self->Loaded();
            PostQuitMessage(0);
        });
    self = &splash;
    EXPECT_EQ(splash.lbl1.Caption(), L"Preparing....");
    splash.lbl1.Change = [&] { rec.captions.push_back(splash.lbl1.Caption()); };

    splash.Load();
    // The clipboard is emptied by the Load handler, before the window shows.
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_TRUE(splash.Timer1.Enabled());
    EXPECT_EQ(splash.Timer1.Interval(), 200u);
    splash.Show();
    rt::RunMessageLoop();

    const std::vector<std::wstring> expected = {
        L"Detecting CD....",          L"Loading Application....",     L"Initialising Forms....",
        L"Optimizing Databases....", L"Establishing Connection....", L"Applying Preferences....",
    };
    EXPECT_EQ(rec.captions, expected);
    EXPECT_EQ(rec.mainLoads, 1);
    EXPECT_EQ(rec.ticksAtMainLoad, 20);  // the second tick
    EXPECT_FALSE(rec.timerEnabledAtMainLoad);
    EXPECT_TRUE(rec.visibleAtMainLoad);
    EXPECT_TRUE(rec.ended);
    EXPECT_TRUE(rec.unloadedBeforeEnd);
    EXPECT_EQ(splash.SplashTicks, 20);
}

TEST(StartUp, TheSplashIsABorderlessPictureOutsideTheTaskbarCentredOnTheScreen) {
    // A work area smaller than the screen and off its centre, as a taskbar
    // makes it; the window goes by the whole screen all the same.
    qox::test::WorkAreaOfThisProcess work({0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) - 200});
    frmSplash splash([](frmSplash&) {}, [] {});
    splash.Load();
    splash.Timer1.SetEnabled(false);
    HWND w = splash.hwnd();
    LONG style = GetWindowLongW(w, GWL_STYLE);
    LONG exStyle = GetWindowLongW(w, GWL_EXSTYLE);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_SYSMENU);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);

    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 450);
    EXPECT_EQ(client.bottom, 320);
    RECT win;
    GetWindowRect(w, &win);
    EXPECT_LE(std::abs((win.left + win.right) - GetSystemMetrics(SM_CXSCREEN)), 1);
    EXPECT_LE(std::abs((win.top + win.bottom) - GetSystemMetrics(SM_CYSCREEN)), 1);

    ASSERT_NE(splash.GetPicture(), nullptr);
    EXPECT_EQ(splash.GetPicture()->Size().cx, 450);
    EXPECT_EQ(splash.GetPicture()->Size().cy, 255);
    // The logo strip's box sizes itself to its picture and reaches past the
    // window's right edge.
    HWND box = splash.Picture1.hwnd();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetParent(box), w);
    RECT r;
    GetWindowRect(box, &r);
    MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 256);
    EXPECT_EQ(r.right - r.left, 464);
    EXPECT_EQ(r.bottom - r.top, 62);
    // The status line lies inside the box, right-aligned.
    EXPECT_EQ(splash.lbl1.Bounds.left, 296);
    EXPECT_EQ(splash.lbl1.Bounds.top, 40);
    EXPECT_EQ(splash.lbl1.Bounds.right - splash.lbl1.Bounds.left, 153);
    EXPECT_EQ(splash.lbl1.Bounds.bottom - splash.lbl1.Bounds.top, 17);
    EXPECT_EQ(splash.lbl1.Align, rt::Label::Alignment::Right);
    EXPECT_EQ(splash.lbl1.Font.face, L"Arial");

    HICON icon = reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0));
    EXPECT_NE(icon, nullptr);
}

// Closing the splash before the start timer's second tick (Alt+F4, the
// system's close request, a plain WM_CLOSE) unloads it; its timer dies with
// the window, so the main window is never loaded, and with no form left the
// program's message loop ends.
TEST(StartUp, ClosingTheSplashBeforeItsSecondTickEndsTheProgramAndNothingRuns) {
    const struct {
        const char* how;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    } cases[] = {
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN) << 16 | 1},
        {"close command", WM_SYSCOMMAND, SC_CLOSE, 0},
        {"WM_CLOSE", WM_CLOSE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        int mainLoads = 0;
        bool ended = false;
        frmSplash splash([&](frmSplash&) { ++mainLoads; }, [&] { ended = true; });
        splash.Load();
        splash.Show();
        // Posted before the loop runs, so it comes before any tick.
        PostMessageW(splash.hwnd(), c.msg, c.wp, c.lp);
        g_guardFired = false;
        UINT_PTR guard = SetTimer(nullptr, 0, 2000, &EndLoopAfterGuardTime);
        int code = rt::RunMessageLoop();
        EXPECT_FALSE(g_guardFired) << "the message loop went on with no form loaded";
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(splash.Loaded());
        // Nothing ticks afterwards either: half a second more of events.
        for (int i = 0; i < 50; ++i) {
            rt::DoEvents();
            Sleep(10);
        }
        KillTimer(nullptr, guard);
        MSG stray;
        while (PeekMessageW(&stray, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        EXPECT_EQ(splash.SplashTicks, 0);
        EXPECT_EQ(mainLoads, 0);
        EXPECT_FALSE(ended);
    }
}

TEST(StartUp, TheProgramIconHoldsTwelveImages) {
    // 16, 32, 48 and 64 pixels, each in 16 colours, 24-bit and 32-bit colour.
    HRSRC res = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /*RT_GROUP_ICON*/);
    ASSERT_NE(res, nullptr);
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(GetModuleHandleW(nullptr), res)));
    ASSERT_NE(dir, nullptr);
    int count = dir[4] | (dir[5] << 8);
    ASSERT_EQ(count, 12);
    std::vector<std::pair<int, int>> seen;  // (size, bits)
    for (int i = 0; i < count; ++i) {
        const BYTE* e = dir + 6 + i * 14;
        int size = e[0] == 0 ? 256 : e[0];
        int bits = e[6] | (e[7] << 8);
        seen.emplace_back(size, bits);
    }
    for (int size : {16, 32, 48, 64})
        for (int bits : {4, 24, 32})
            EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(size, bits)), seen.end())
                << size << " px, " << bits << " bits";
}

}  // namespace
