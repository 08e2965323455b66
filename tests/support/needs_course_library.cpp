// A session program that imports from a library the course does not ship: the
// Windows loader ends it before it runs, with 0xC0000135.
#include <windows.h>

extern "C" __declspec(dllimport) int QoxCourseLibraryValue();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return QoxCourseLibraryValue(); }
