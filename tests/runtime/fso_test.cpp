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

// The path form in which the object hands every path to Windows: a full path
// with single backslashes behind the long-path prefix, so that no limit of
// 260 characters applies to it.
TEST(FileSystemObject, PathsGoToWindowsInTheirLongPathForm) {
    wchar_t cwd[MAX_PATH * 2];
    std::wstring current(cwd, GetCurrentDirectoryW(MAX_PATH * 2, cwd));
    std::wstring deep = L"C:\\";
    for (int i = 0; i < 30; ++i) deep += L"level" + std::to_wstring(i) + L"abcd\\";
    deep += L"SESSION1";
    ASSERT_GT(deep.size(), 300u);
    const struct {
        std::wstring path, form;
    } cases[] = {
        {L"C:\\Temp\\\\SESSION1", L"\\\\?\\C:\\Temp\\SESSION1"},              // the doubled backslash of the roads
        {L"C:\\Temp\\/SESSION1", L"\\\\?\\C:\\Temp\\SESSION1"},                 // the clean-up's existence test
        {L"C:\\Temp\\SESSION1.zip", L"\\\\?\\C:\\Temp\\SESSION1.zip"},
        {L"C:\\Temp\\.\\old\\..\\SESSION1", L"\\\\?\\C:\\Temp\\SESSION1"},
        {L"c:/Temp/SESSION1", L"\\\\?\\c:\\Temp\\SESSION1"},
        {deep, L"\\\\?\\" + deep},
        {L"\\\\server\\share\\Temp\\\\SESSION1", L"\\\\?\\UNC\\server\\share\\Temp\\SESSION1"},
        {L"//server/share/Temp/SESSION1.zip", L"\\\\?\\UNC\\server\\share\\Temp\\SESSION1.zip"},
        {L"\\\\?\\C:\\Temp\\SESSION1", L"\\\\?\\C:\\Temp\\SESSION1"},            // already in that form
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\.\\pipe\\session", L"\\\\.\\pipe\\session"},                    // a device stays a device
        {L"SESSION1", L"\\\\?\\" + current + (current.back() == L'\\' ? L"" : L"\\") + L"SESSION1"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::LongPathForm(c.path), c.form) << std::string(c.path.begin(), c.path.end());
}

// A folder link in a session tree, and a session folder that is itself a
// link, lead out of the tree: the forced delete removes the link, or fails
// where Windows cannot remove it (Wine), and never touches what it leads to.
TEST(FileSystemObject, AForcedFolderDeleteNeverFollowsAFolderLink) {
    ScratchDir dir;
    const struct {
        const char* what;
        bool targetHoldsAFile;
        bool linkIsTheSessionFolder;
    } cases[] = {
        {"a link to a folder with a file", true, false},
        {"a link to an empty folder", false, false},
        {"the session folder a link itself", true, true},
    };
    auto fso = rt::CreateFileSystemObject();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir outside(dir.path());
        const std::wstring keep = outside / L"course-notes.txt";
        if (c.targetHoldsAFile) qox::test::WriteFileBytes(keep, "the learner's own notes");
        const std::wstring tree = dir / L"SESSION3";
        CreateDirectoryW(tree.c_str(), nullptr);
        const std::wstring link = c.linkIsTheSessionFolder ? dir / L"SESSION4" : tree + L"\\media";
        const std::wstring deleted = c.linkIsTheSessionFolder ? link : tree;
        ASSERT_TRUE(qox::test::MakeFolderLink(link, outside.path()));

        int error = ErrorOf([&] { fso->DeleteFolder(deleted, true); });
        EXPECT_TRUE(qox::test::PathExists(outside.path()));
        if (c.targetHoldsAFile) {
            EXPECT_EQ(qox::test::ReadFileBytes(keep), "the learner's own notes");
        }
        // Removed, or left with an error that the clean-up skips.
        EXPECT_TRUE(error == 0 ? !qox::test::PathExists(deleted) : qox::test::PathExists(link)) << error;
        qox::test::RemoveTree(link);
        qox::test::RemoveTree(tree);
    }
}

// A session tree deeper than the classic limit, with read-only files at its
// bottom, is found and removed through the paths the launcher builds.
TEST(FileSystemObject, ATreeDeeperThanTheClassicLimitIsFoundAndDeleted) {
    ScratchDir dir;
    const std::wstring top = dir / L"SESSION1";
    std::wstring bottom = L"\\\\?\\" + top;
    ASSERT_TRUE(CreateDirectoryW(bottom.c_str(), nullptr));
    for (int i = 0; i < 8; ++i) {
        bottom += L"\\media-folder-of-a-course-session-" + std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(bottom.c_str(), nullptr));
    }
    ASSERT_GT(bottom.size(), static_cast<size_t>(MAX_PATH) + 20);
    const std::wstring ro = bottom + L"\\movie.swf", plain = bottom + L"\\state.sol";
    qox::test::WriteFileBytes(ro, "FWS");
    qox::test::WriteFileBytes(plain, "sol");
    ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    // The same places as the launcher names them: no prefix, doubled separators.
    const std::wstring named = dir.path() + L"\\\\" + bottom.substr(4 + dir.path().size() + 1);

    auto fso = rt::CreateFileSystemObject();
    EXPECT_TRUE(fso->FolderExists(named));
    EXPECT_TRUE(fso->FileExists(named + L"\\\\movie.swf"));
    EXPECT_EQ(fso->Attributes(named + L"\\movie.swf") & rt::kAttributeReadOnly, rt::kAttributeReadOnly);
    fso->DeleteFile(named + L"\\state.sol", true);
    EXPECT_FALSE(qox::test::PathExists(plain));
    fso->DeleteFolder(dir.path() + L"\\\\SESSION1", true);
    EXPECT_FALSE(qox::test::PathExists(top));
}

TEST(FileSystemObject, AttributesReadAndClearTheReadOnlyMarkOfAFile) {
    ScratchDir dir;
    const std::wstring f = dir / L"SESSION1.zip";
    qox::test::WriteFileBytes(f, "PK");
    ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    auto fso = rt::CreateFileSystemObject();
    int32_t a = fso->Attributes(f);
    EXPECT_EQ(a & (rt::kAttributeReadOnly | FILE_ATTRIBUTE_HIDDEN), rt::kAttributeReadOnly | FILE_ATTRIBUTE_HIDDEN);
    fso->SetAttributes(f, a & ~rt::kAttributeReadOnly);
    // Only the read-only mark went; the file can now be replaced and deleted.
    EXPECT_EQ(GetFileAttributesW(f.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    fso->SetAttributes(f, 0);
    EXPECT_EQ(GetFileAttributesW(f.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_EQ(ErrorOf([&] { fso->Attributes(dir / L"missing"); }), 53);
    EXPECT_EQ(ErrorOf([&] { fso->SetAttributes(dir.path(), 0); }), 53);
}

TEST(FileSystemObject, AMakerThatFailsRaisesCantCreateObject) {
    rt::SetFileSystemObjectMaker([] { return std::unique_ptr<rt::FileSystemObject>(); });
    EXPECT_EQ(ErrorOf([] { rt::CreateFileSystemObject(); }), 429);
    rt::SetFileSystemObjectMaker(nullptr);
    EXPECT_NE(rt::CreateFileSystemObject(), nullptr);
}

}  // namespace
