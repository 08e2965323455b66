// Window events, the screen's mouse pointer and the clipboard, as the run time offers them.
#pragma once

#include <windows.h>

namespace rt {

// Handles every window event that is pending, then returns (one pump).
void DoEvents();
// That many pumps in a row.
void DoEvents(int times);

// Runs the program's message loop until WM_QUIT; returns its exit code.
// A failing GetMessage (-1) ends the loop as well.
int RunMessageLoop();

// The mouse pointer that the program shows over all of its windows.
enum MousePointer : int { kPointerDefault = 0, kPointerHourglass = 11 };
struct Screen {
    static int MousePointer();
    static void SetMousePointer(int pointer);
    // The cursor to show for the current pointer, or NULL for the window's own.
    static HCURSOR OverrideCursor();
};

struct Clipboard {
    // Empties the Windows clipboard of every format it holds.
    static void Clear();
};

}  // namespace rt
