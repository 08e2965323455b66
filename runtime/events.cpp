/*
 * Pumps or runs the thread's message loop, and keeps the program-wide mouse pointer in one
 * file-local value that the forms consult whenever Windows asks them for a cursor.
 */
#include "events.h"

namespace rt {
namespace {
int g_pointer = kPointerDefault;
}

void DoEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The loop that owns the program must still see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void DoEvents(int times) {
    for (int i = 0; i < times; ++i) DoEvents();
}

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 only for WM_QUIT, whose wParam carries the code given to
        // PostQuitMessage.
        if (r == 0) return static_cast<int>(msg.wParam);
        if (r == -1) return -1;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int Screen::MousePointer() { return g_pointer; }

void Screen::SetMousePointer(int pointer) {
    g_pointer = pointer;
    HCURSOR c = OverrideCursor();
    // Sets the cursor at once instead of waiting for the next mouse move; only the hourglass
    // overrides, and any other value shows the arrow.
    SetCursor(c ? c : LoadCursorW(nullptr, IDC_ARROW));
}

HCURSOR Screen::OverrideCursor() {
    return g_pointer == kPointerHourglass ? LoadCursorW(nullptr, IDC_WAIT) : nullptr;
}

void Clipboard::Clear() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

}  // namespace rt
