// modGen: the launcher's general routines: the window search with its found
// title, and the launch of a program that the launcher waits for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace modGen {

// The title that the window search leaves: empty at start, written for every
// window whose title and class pass the search's patterns; never cleared by
// the search itself.
extern std::wstring FoundTitle;
// The window whose title the search last wrote into FoundTitle, so that the
// process of the very window found can be ended whatever its title holds.
extern HWND FoundTitleWindow;

// Walks the window tree below lStartWindow (0: the desktop) after its
// descendants first, collecting into lWindows (element 0 unused) the windows
// whose title and class match the patterns and whose control identifier
// matches vControlId (no value: any). Returns the number of matches.
int32_t SearchWindows(std::vector<HWND>& lWindows, HWND lStartWindow, const std::wstring& sTitlePattern,
                      const std::wstring& sClassPattern, const std::optional<std::wstring>& vControlId);

// Starts the program at sPath (application name and command line alike) and
// waits until it ends. Returns its exit code, or -1 at once when it could not
// be started; `started`, when given, tells that apart from a program that
// itself ended with -1, and is false too when the Windows loader ended the
// process before its program ran (a missing library or entry point, a bad
// image, a library that failed to start).
// `onStart`, when given, is called with the process once it has started,
// before the wait.
int32_t RunAndWait(const std::wstring& sPath, bool* started = nullptr,
                   const std::function<void(HANDLE process)>& onStart = {});

}  // namespace modGen
