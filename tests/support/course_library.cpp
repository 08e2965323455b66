// A library that only a course would ship, for the session program that
// imports from it (needs_course_library.cpp).
extern "C" __declspec(dllexport) int QoxCourseLibraryValue() { return 3; }
