// The session-1 road end to end with the Western ANSI code page (1252) and a
// temporary folder named in a script that code page cannot hold, as for a
// learner whose user name is written in it.
#include <gtest/gtest.h>

#include <string>

#include "road_fixture.h"

namespace {

using qox::test::FromUtf8;
using qox::test::PathExists;
using qox::test::ShortForm;

class WesternRoad : public qox::e2e::Road {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1252u) << "this program must run with the Western ANSI code page";
        users_ = qox::test::TempFolder() + L"qox-users\\";
        qox::test::RemoveTree(users_);
        ASSERT_TRUE(CreateDirectoryW(users_.c_str(), nullptr));
    }
    void TearDown() override {
        Road::TearDown();
        qox::test::RemoveTree(users_);
    }
    // Makes a user's temporary folder and starts the road's fixture on it:
    // the launchers that this test starts take it as their temporary folder.
    void UseTemporaryFolderOf(const std::wstring& user) {
        const std::wstring profile = users_ + user;
        folder_ = profile + L"\\Temp\\";
        ASSERT_TRUE(CreateDirectoryW(profile.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        tmp_.Set(folder_);
        Road::SetUp();
        ASSERT_EQ(temp_, folder_);
    }
    // The session program ran from SESSION1 in the real temporary folder, as
    // it stands or in its short form.
    void ExpectTheSessionRanInTheTemporaryFolder() {
        ASSERT_TRUE(SessionRan());
        const std::wstring exe = FromUtf8(RecordValue("exe"));
        const std::wstring shortFolder = ShortForm(folder_);
        EXPECT_TRUE(exe == folder_ + L"SESSION1\\main.exe" || exe == shortFolder + L"SESSION1\\main.exe") << exe;
    }
    qox::test::TmpVariable tmp_;
    std::wstring users_, folder_;
};

TEST_F(WesternRoad, RunsTheSessionFromAChineseTemporaryFolderAndLeavesNothing) {
    UseTemporaryFolderOf(L"\x7528\x6237");  // 用户
    UseArchive(L"good.zip");
    EXPECT_EQ(RunLauncher(), 0);
    ExpectTheSessionRanInTheTemporaryFolder();
    EXPECT_FALSE(AnySessionLeft());
}

// The code page's nearest letters make "Lukasz" of "Łukasz": that other
// user's folder is never used, and its session folder is never removed.
TEST_F(WesternRoad, NeverTouchesTheFolderThatTheCodePagesNearestLettersName) {
    const std::wstring other = users_ + L"Lukasz\\Temp\\";
    ASSERT_TRUE(CreateDirectoryW((users_ + L"Lukasz").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((other + L"SESSION2").c_str(), nullptr));
    qox::test::WriteFileBytes(other + L"SESSION2\\notes.txt", "another learner's session");
    UseTemporaryFolderOf(L"\x0141ukasz");
    UseArchive(L"good.zip");

    EXPECT_EQ(RunLauncher(), 0);

    ExpectTheSessionRanInTheTemporaryFolder();
    EXPECT_FALSE(AnySessionLeft());
    EXPECT_EQ(qox::test::ReadFileBytes(other + L"SESSION2\\notes.txt"), "another learner's session");
    EXPECT_FALSE(PathExists(other + L"SESSION1"));
    EXPECT_FALSE(PathExists(other + L"SESSION1.zip"));
}

}  // namespace
