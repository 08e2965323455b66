// The shell functions that the main window uses, bound by name at their first
// call (a missing one matters only on the path that calls it). Tests put a
// stand-in in place of ShellExecuteA to see what the launcher asks of the shell.
#pragma once

#include <windows.h>

#include <functional>

namespace shell_api {

using ShellExecuteAFn = std::function<HINSTANCE(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                                LPCSTR directory, INT showCmd)>;

// ShellExecuteA of shell32, or the stand-in that a test put in its place.
// Raises the run time's error 48 or 453 when shell32 or the entry is missing.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCmd);
// FindExecutableA of shell32; raises like ShellExecuteA when it cannot be bound.
HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result);

// Puts a stand-in in place of ShellExecuteA; an empty function restores the shell's.
void SetShellExecuteA(ShellExecuteAFn standIn);

}  // namespace shell_api
