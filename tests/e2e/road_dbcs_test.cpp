// The session-1 road end to end with the Japanese ANSI code page (932) and a
// temporary folder named in Japanese, as on a Japanese Windows whose user
// name is written in that script.
#include <gtest/gtest.h>

#include <string>

#include "road_fixture.h"

namespace {

using qox::test::PathExists;

class DoubleByteRoad : public qox::e2e::Road {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 932u) << "this program must run with the Japanese ANSI code page";
        // 名前の一時 ("the name's temporary"): double-byte in code page 932.
        folder_ = qox::test::TempFolder() + L"\x540D\x524D\x306E\x4E00\x6642\\";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        // The launcher started from here takes this folder as its temporary folder.
        tmp_.Set(folder_);
        Road::SetUp();
    }
    void TearDown() override {
        Road::TearDown();
        qox::test::RemoveTree(folder_);
    }
    qox::test::TmpVariable tmp_;
    std::wstring folder_;
};

TEST_F(DoubleByteRoad, RunsTheSessionFromAJapaneseTemporaryFolderAndLeavesNothing) {
    ASSERT_EQ(temp_, folder_);
    UseArchive(L"good.zip");
    EXPECT_EQ(RunLauncher(), 0);
    ASSERT_TRUE(SessionRan());
    // The session program writes its path in UTF-8.
    std::wstring program = folder_ + L"SESSION1\\main.exe";
    std::string utf8(program.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, program.c_str(), static_cast<int>(program.size()),
                                                         utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    EXPECT_EQ(RecordValue("exe"), utf8);
    EXPECT_FALSE(AnySessionLeft());
}

}  // namespace
