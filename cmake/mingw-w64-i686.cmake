# Cross-build for 32-bit Windows: compiled and linked only, since these machines cannot run 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QOX_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
