#include <gtest/gtest.h>

#include "fso.h"
#include "qox_test_support.h"
#include "rt_error.h"

namespace {

using qox::test::ScratchDir;

int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(FileSystemObject, ExistenceTellsFilesFromFolders) {
    ScratchDir dir;
    qox::test::WriteFileBytes(dir / L"a.txt", "x");
    auto fso = rt::CreateFileSystemObject();
    EXPECT_TRUE(fso->FileExists(dir / L"a.txt"));
    EXPECT_FALSE(fso->FolderExists(dir / L"a.txt"));
    EXPECT_TRUE(fso->FolderExists(dir.path()));
    EXPECT_FALSE(fso->FileExists(dir.path()));
    EXPECT_FALSE(fso->FileExists(dir / L"missing"));
    // A forward slash and a doubled backslash name the same folder.
    EXPECT_TRUE(fso->FolderExists(dir.path() + L"\\/"));
    EXPECT_TRUE(fso->FileExists(dir.path() + L"\\\\a.txt"));
}

TEST(FileSystemObject, ForcedDeleteFolderRemovesReadOnlyFilesAndSubfolders) {
    ScratchDir dir;
    std::wstring tree = dir / L"SESSION1";
    CreateDirectoryW(tree.c_str(), nullptr);
    CreateDirectoryW((tree + L"\\sub").c_str(), nullptr);
    qox::test::WriteFileBytes(tree + L"\\sub\\ro.txt", "x");
    SetFileAttributesW((tree + L"\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    auto fso = rt::CreateFileSystemObject();
    EXPECT_EQ(ErrorOf([&] { fso->DeleteFolder(tree, false); }), 70);
    fso->DeleteFolder(dir.path() + L"\\\\SESSION1", true);
    EXPECT_FALSE(qox::test::PathExists(tree));
}

TEST(FileSystemObject, FailuresRaiseTheRunTimesNumbers) {
    ScratchDir dir;
    auto fso = rt::CreateFileSystemObject();
    struct Case {
        const char* what;
        std::function<void()> op;
        int error;
    } cases[] = {
        {"delete a missing folder", [&] { fso->DeleteFolder(dir / L"none", true); }, 76},
        {"delete a missing file", [&] { fso->DeleteFile(dir / L"none", true); }, 53},
        {"copy a missing file", [&] { fso->CopyFile(dir / L"none", dir / L"b", true); }, 53},
        {"copy into a missing folder",
         [&] {
             qox::test::WriteFileBytes(dir / L"src", "1");
             fso->CopyFile(dir / L"src", dir / L"no\\b", true);
         },
         76},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.op), c.error) << c.what;
}

TEST(FileSystemObject, DeleteFileOfAnOpenFileIsPermissionDenied) {
    ScratchDir dir;
    std::wstring f = dir / L"open.bin";
    qox::test::WriteFileBytes(f, "x");
    HANDLE h = CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto fso = rt::CreateFileSystemObject();
    EXPECT_EQ(ErrorOf([&] { fso->DeleteFile(f, true); }), 70);
    CloseHandle(h);
    fso->DeleteFile(f, true);
    EXPECT_FALSE(qox::test::PathExists(f));
}

TEST(FileSystemObject, CopyOverwritesOnlyWhenAsked) {
    ScratchDir dir;
    qox::test::WriteFileBytes(dir / L"src", "new");
    qox::test::WriteFileBytes(dir / L"dst", "old");
    auto fso = rt::CreateFileSystemObject();
    EXPECT_EQ(ErrorOf([&] { fso->CopyFile(dir / L"src", dir / L"dst", false); }), 58);
    EXPECT_EQ(qox::test::ReadFileBytes(dir / L"dst"), "old");
    fso->CopyFile(dir / L"src", dir / L"dst", true);
    EXPECT_EQ(qox::test::ReadFileBytes(dir / L"dst"), "new");
}

TEST(FileSystemObject, AMakerThatFailsRaisesCantCreateObject) {
    rt::SetFileSystemObjectMaker([] { return std::unique_ptr<rt::FileSystemObject>(); });
    EXPECT_EQ(ErrorOf([] { rt::CreateFileSystemObject(); }), 429);
    rt::SetFileSystemObjectMaker(nullptr);
    EXPECT_NE(rt::CreateFileSystemObject(), nullptr);
}

}  // namespace
