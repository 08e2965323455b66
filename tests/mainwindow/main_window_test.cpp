// The main window's layout: the window itself, its twelve labels over the
// drawn buttons, the hidden command button and the hand cursor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "events.h"
#include "main_window_test_support.h"
#include "qox_test_support.h"
#include "resource_ids.h"

namespace {

using qox::test::LoadedMainWindow;

struct LabelRow {
    const char* name;
    rt::Label frmMain::*label;
    RECT bounds;
    COLORREF button;  // the colour of the button drawn under it
};

constexpr COLORREF kSessionBlue = RGB(0x2c, 0x7f, 0xb8), kDocumentAmber = RGB(0xf5, 0xb9, 0x42);

const LabelRow kLabels[] = {
    {"lblS1", &frmMain::lblS1, {272, 96, 393, 121}, kSessionBlue},
    {"lblS2", &frmMain::lblS2, {272, 176, 393, 201}, kSessionBlue},
    {"lblS3", &frmMain::lblS3, {272, 264, 393, 289}, kSessionBlue},
    {"lblS4", &frmMain::lblS4, {272, 344, 393, 369}, kSessionBlue},
    {"lblS5", &frmMain::lblS5, {272, 424, 393, 449}, kSessionBlue},
    {"lblS6", &frmMain::lblS6, {272, 504, 393, 529}, kSessionBlue},
    {"lblPDF1", &frmMain::lblPDF1, {408, 96, 505, 121}, kDocumentAmber},
    {"lblPDF2", &frmMain::lblPDF2, {408, 176, 505, 201}, kDocumentAmber},
    {"lblPDF3", &frmMain::lblPDF3, {408, 264, 505, 289}, kDocumentAmber},
    {"lblPDF4", &frmMain::lblPDF4, {408, 344, 505, 369}, kDocumentAmber},
    {"lblPDF5", &frmMain::lblPDF5, {408, 424, 505, 449}, kDocumentAmber},
    {"lblPDF6", &frmMain::lblPDF6, {408, 504, 505, 529}, kDocumentAmber},
};

RECT Command1Rect(frmMain& w) {
    RECT r;
    GetWindowRect(w.Command1, &r);
    MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 40 && std::abs(GetGValue(a) - GetGValue(b)) < 40 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 40;
}

TEST(MainWindow, IsAFixedWindowCaptionedTarvinelCentredOnTheScreenThatLoadsHidden) {
    // A work area that a taskbar leaves: the window goes by the whole screen
    // all the same (when this test is the first to load the window).
    qox::test::WorkAreaOfThisProcess work({0, 100, GetSystemMetrics(SM_CXSCREEN) - 300, GetSystemMetrics(SM_CYSCREEN)});
    frmMain& w = LoadedMainWindow();
    ASSERT_TRUE(w.Loaded());
    EXPECT_FALSE(w.Visible());
    wchar_t caption[64] = {};
    GetWindowTextW(w.hwnd(), caption, 64);
    EXPECT_STREQ(caption, L"Tarvinel");
    RECT client;
    GetClientRect(w.hwnd(), &client);
    EXPECT_EQ(client.right, 799);
    EXPECT_EQ(client.bottom, 597);
    LONG style = GetWindowLongW(w.hwnd(), GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_NE(SendMessageW(w.hwnd(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(w.hwnd(), WM_GETICON, ICON_SMALL, 0), 0);
    RECT window;
    GetWindowRect(w.hwnd(), &window);
    EXPECT_NEAR(window.left + window.right, GetSystemMetrics(SM_CXSCREEN), 1);
    EXPECT_NEAR(window.top + window.bottom, GetSystemMetrics(SM_CYSCREEN), 1);
    // The whole 800 x 600 picture, unscaled: its last column and bottom rows lie outside.
    ASSERT_NE(w.GetPicture(), nullptr);
    EXPECT_EQ(w.GetPicture()->Size().cx, 800);
    EXPECT_EQ(w.GetPicture()->Size().cy, 600);
}

TEST(MainWindow, Command1IsAHiddenButton) {
    frmMain& w = LoadedMainWindow();
    ASSERT_NE(w.Command1, nullptr);
    wchar_t cls[32] = {}, text[32] = {};
    GetClassNameW(w.Command1, cls, 32);
    GetWindowTextW(w.Command1, text, 32);
    EXPECT_STREQ(cls, L"Button");
    EXPECT_STREQ(text, L"Command1");
    EXPECT_FALSE(GetWindowLongW(w.Command1, GWL_STYLE) & WS_VISIBLE);
    RECT r = Command1Rect(w);
    EXPECT_EQ(r.left, 552);
    EXPECT_EQ(r.top, 528);
    EXPECT_EQ(r.right - r.left, 113);
    EXPECT_EQ(r.bottom - r.top, 57);
}

TEST(MainWindow, EachLabelCoversItsDrawnButtonAndTakesClicksOverItsWholeRectangle) {
    frmMain& w = LoadedMainWindow();
    // The background as it is drawn, to see the buttons under the labels.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    w.GetPicture()->Draw(dc, 0, 0);

    for (const auto& row : kLabels) {
        SCOPED_TRACE(row.name);
        const rt::Label& label = w.*row.label;
        const RECT& b = row.bounds;
        EXPECT_TRUE(EqualRect(&label.Bounds, &b));
        EXPECT_TRUE(label.Visible);
        EXPECT_TRUE(label.Transparent);
        EXPECT_TRUE(label.Caption().empty());
        EXPECT_TRUE(static_cast<bool>(label.Click));
        const POINT inside[] = {{b.left, b.top}, {b.right - 1, b.bottom - 1}, {(b.left + b.right) / 2, b.top + 12}};
        for (POINT p : inside) EXPECT_EQ(w.LabelAt(p), &label) << p.x << "," << p.y;
        const POINT outside[] = {{b.left - 1, b.top}, {b.right, b.top}, {b.left, b.top - 1}, {b.left, b.bottom}};
        for (POINT p : outside) EXPECT_NE(w.LabelAt(p), &label) << p.x << "," << p.y;
        // The drawn button lies under the label, and the picture beside it is not the button.
        EXPECT_TRUE(Near(GetPixel(dc, b.left + 4, b.top + 12), row.button));
        EXPECT_TRUE(Near(GetPixel(dc, b.right - 4, b.top + 12), row.button));
        EXPECT_FALSE(Near(GetPixel(dc, b.left - 4, b.top + 12), row.button));
        EXPECT_FALSE(Near(GetPixel(dc, b.left + 4, b.bottom + 3), row.button));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(MainWindow, NoTwoControlsOverlapAndAllLieInTheClientArea) {
    frmMain& w = LoadedMainWindow();
    std::vector<RECT> rects;
    for (const auto& row : kLabels) rects.push_back((w.*row.label).Bounds);
    rects.push_back(Command1Rect(w));
    RECT client;
    GetClientRect(w.hwnd(), &client);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT both;
        EXPECT_TRUE(IntersectRect(&both, &rects[i], &client) && EqualRect(&both, &rects[i])) << i;
        for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(IntersectRect(&both, &rects[i], &rects[j])) << i << " " << j;
    }
}

TEST(MainWindow, ShowsTheHandCursorOverEachLabelAndNotBesideIt) {
    frmMain& w = LoadedMainWindow();
    w.Show();
    HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_POINT));
    ASSERT_NE(hand, nullptr);
    // The window reads the pointer's position itself. Windows of other tests
    // that come and go under the pointer can make Wine move it back to where
    // it was a moment before, so a reading counts only when the pointer stood
    // where it was put from before the message to after it.
    auto cursorAt = [&](POINT client) {
        POINT screen = client;
        ClientToScreen(w.hwnd(), &screen);
        auto pointerThere = [&] {
            POINT now;
            return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
        };
        HCURSOR shown = nullptr;
        for (int attempt = 0; attempt < 50; ++attempt) {
            SetCursorPos(screen.x, screen.y);
            if (!pointerThere()) continue;
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            shown = GetCursor();
            if (pointerThere()) break;
        }
        return shown;
    };
    for (const auto& row : kLabels) {
        SCOPED_TRACE(row.name);
        const RECT& b = row.bounds;
        EXPECT_EQ(cursorAt({b.left + 1, b.top + 1}), hand);
        EXPECT_EQ(cursorAt({b.right - 2, b.bottom - 2}), hand);
        EXPECT_NE(cursorAt({b.right + 2, b.top + 10}), hand);
        EXPECT_NE(cursorAt({b.left + 10, b.top - 3}), hand);
    }
    w.Hide();
}

// Shows the main window for people to look at (scripts/screenshot-main.sh):
// QOX_SHOW_SECONDS long, 20 seconds by default.
TEST(MainWindow, DISABLED_ShowMainWindowChild) {
    frmMain& w = LoadedMainWindow();
    w.Show();
    SetForegroundWindow(w.hwnd());
    int seconds = 20;
    if (const char* s = std::getenv("QOX_SHOW_SECONDS")) seconds = std::atoi(s);
    for (int i = 0; i < seconds * 20; ++i) {
        rt::DoEvents();
        Sleep(50);
    }
}

}  // namespace
