// One extraction through the real unzip32.dll, copied beside this program: an
// archive made by 7-Zip with the default password comes out byte for byte.
#include <gtest/gtest.h>

#include "CGUnzipFiles.h"
#include "qox_test_support.h"
#include "text.h"

namespace {

TEST(RealLibrary, ExtractsAPasswordProtectedSessionArchive) {
    const std::wstring made = qox::test::UnixToWindowsPath(QOX_SESSION_ARCHIVE_DIR);
    ASSERT_TRUE(qox::test::PathExists(made + L"\\SESSION1.zip")) << "the archive fixture has not run";
    qox::test::ScratchDir target;

    CGUnzipFiles unzip;
    unzip.SetZipFileName(made + L"\\SESSION1.zip");
    unzip.SetExtractDir(target.path() + L"\\");
    unzip.SetOverWriteFiles(true);
    unzip.SetHonorDirectories(true);
    ASSERT_EQ(unzip.Unzip(L"", L""), 0) << rt::ToAnsi(unzip.GetLastMessage());

    for (const wchar_t* file : {L"SESSION1\\main.exe", L"SESSION1\\notes.txt", L"SESSION1\\media\\clips\\intro.swf",
                                L"SESSION1\\media\\empty.dat"}) {
        std::wstring name = std::wstring(L"\\") + file;
        ASSERT_TRUE(qox::test::PathExists(target.path() + name)) << rt::ToAnsi(file);
        EXPECT_EQ(qox::test::ReadFileBytes(target.path() + name), qox::test::ReadFileBytes(made + name))
            << rt::ToAnsi(file);
    }

    // Again over the files now there, as a second run of the launcher does.
    EXPECT_EQ(unzip.Unzip(L"", L""), 0) << rt::ToAnsi(unzip.GetLastMessage());
    EXPECT_EQ(qox::test::ReadFileBytes(target.path() + L"\\SESSION1\\main.exe"),
              qox::test::ReadFileBytes(made + L"\\SESSION1\\main.exe"));
}

}  // namespace
