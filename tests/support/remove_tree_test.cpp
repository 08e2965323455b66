// The test support's RemoveTree: whatever a failed test leaves in a shared
// folder must go, or every later test that uses the name fails too.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qox_test_support.h"

namespace {

using qox::test::PathExists;

// The name is free again: a folder can be made there.
bool NameIsFree(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
    RemoveDirectoryW(path.c_str());
    return true;
}

TEST(RemoveTree, RemovesWhateverATestLeaves) {
    qox::test::ScratchDir scratch;
    const std::wstring left = scratch / L"left";
    const std::wstring outside = scratch / L"outside";
    const struct {
        const char* what;
        std::wstring removed;  // the path handed to RemoveTree
        std::function<bool()> leave;
    } cases[] = {
        {"a folder holding a link whose target is gone", left,
         [&] {
             return CreateDirectoryW(left.c_str(), nullptr) && CreateDirectoryW(outside.c_str(), nullptr) &&
                    qox::test::MakeFolderLink(left + L"\\media", outside) && RemoveDirectoryW(outside.c_str());
         }},
        {"a link whose target is gone", left,
         [&] {
             return CreateDirectoryW(outside.c_str(), nullptr) && qox::test::MakeFolderLink(left, outside) &&
                    RemoveDirectoryW(outside.c_str());
         }},
        {"read-only files in a read-only folder", left,
         [&] {
             if (!CreateDirectoryW(left.c_str(), nullptr) || !CreateDirectoryW((left + L"\\sub").c_str(), nullptr))
                 return false;
             qox::test::WriteFileBytes(left + L"\\sub\\a.txt", "a");
             qox::test::WriteFileBytes(left + L"\\b.txt", "b");
             return SetFileAttributesW((left + L"\\sub\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY) &&
                    SetFileAttributesW((left + L"\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY) &&
                    SetFileAttributesW((left + L"\\sub").c_str(), FILE_ATTRIBUTE_READONLY);
         }},
        {"a tree deeper than 260 characters", left,
         [&] {
             std::wstring folder = L"\\\\?\\" + left;
             if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
             while (folder.size() < 400) {
                 folder += L"\\a folder of a deep session tree";
                 if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
             }
             qox::test::WriteFileBytes(folder + L"\\deep.txt", "deep");
             return PathExists(folder + L"\\deep.txt");
         }},
        {"a read-only file", left,
         [&] {
             qox::test::WriteFileBytes(left, "file");
             return SetFileAttributesW(left.c_str(), FILE_ATTRIBUTE_READONLY);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.leave());
        qox::test::RemoveTree(c.removed);
        EXPECT_FALSE(PathExists(c.removed));
        EXPECT_TRUE(NameIsFree(c.removed));
        // What was left must not stop the next case either.
        ASSERT_TRUE(NameIsFree(outside) || PathExists(outside));
        qox::test::RemoveTree(outside);
    }
}

// A link to a folder that is still there is removed itself; what it leads to stays.
TEST(RemoveTree, NeverFollowsALink) {
    qox::test::ScratchDir scratch;
    qox::test::ScratchDir outside;
    qox::test::WriteFileBytes(outside / L"notes.txt", "kept");
    ASSERT_TRUE(CreateDirectoryW((scratch / L"tree").c_str(), nullptr));
    ASSERT_TRUE(qox::test::MakeFolderLink(scratch / L"tree\\media", outside.path()));
    qox::test::RemoveTree(scratch / L"tree");
    EXPECT_TRUE(NameIsFree(scratch / L"tree"));
    EXPECT_EQ(qox::test::ReadFileBytes(outside / L"notes.txt"), "kept");
}

}  // namespace
