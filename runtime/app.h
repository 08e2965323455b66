// The application as the run time knows it: its title, executable name and
// folder, and the end of the program.
#pragma once

#include <string>

namespace rt {

struct App {
    // The executable's file name without its extension ("QOX").
    static std::wstring EXEName();
    // The title shown on message boxes without a title of their own.
    static std::wstring Title();
    // The folder that holds the program file, without a trailing backslash
    // except at a drive root.
    static std::wstring Path();
    // Ends the program at once with the given exit code; no window or object
    // sees a close event.
    [[noreturn]] static void End(unsigned exitCode = 0);
    // Ends the program after the run time's error message, with a non-zero code.
    [[noreturn]] static void EndWithError();
};

// The exit code of a program ended by an unhandled run-time error.
constexpr unsigned kRunTimeErrorExitCode = 1;

}  // namespace rt
