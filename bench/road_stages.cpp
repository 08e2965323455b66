// Times the stages of the session road that depend on the archive, with the
// launcher's own code: the copy of the session archive to the temporary
// folder, its extraction through CGUnzipFiles and unzip32.dll with the
// launcher's options, and the removal of the extracted folder and the copy.
//   qox_road_stages.exe <session archive>
// Prints copy_ms, extract_ms, result and remove_ms, one per line.
#include <windows.h>

#include <cstdio>

#include "CGUnzipFiles.h"
#include "fso.h"

namespace {
double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    wchar_t temp[MAX_PATH + 1];
    std::wstring t(temp, GetTempPathW(MAX_PATH + 1, temp));
    auto fso = rt::CreateFileSystemObject();
    LARGE_INTEGER t0, t1, t2, t3;
    QueryPerformanceCounter(&t0);
    fso->CopyFile(argv[1], t + L"\\SESSION1.zip", true);
    QueryPerformanceCounter(&t1);
    CGUnzipFiles unzip;
    unzip.SetZipFileName(t + L"SESSION1.zip");
    unzip.SetExtractDir(t);
    int32_t result = unzip.Unzip(L"", L"");
    QueryPerformanceCounter(&t2);
    fso->DeleteFolder(t + L"\\SESSION1", true);
    fso->DeleteFile(t + L"SESSION1.zip", true);
    QueryPerformanceCounter(&t3);
    printf("copy_ms=%.1f\nextract_ms=%.1f\nresult=%d\nremove_ms=%.1f\n", Ms(t0, t1), Ms(t1, t2), result, Ms(t2, t3));
    return result == 0 ? 0 : 1;
}
