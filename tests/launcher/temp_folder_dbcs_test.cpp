// The temporary folder in a double-byte ANSI code page (932, Japanese): this
// program runs with that code page, so GetTempPathA counts bytes where the
// folder's name has fewer characters.
#include <gtest/gtest.h>

#include "main_window_routines.h"
#include "qox_test_support.h"

namespace {

using qox::launcher_test::MainWindowRoutines;
using qox::launcher_test::Routines;

TEST(DoubleByteTempFolder, IsTheFolderWindowsGivesWithoutStrayCharacters) {
    ASSERT_EQ(GetACP(), 932u) << "this program must run with the Japanese ANSI code page";
    const std::wstring base = qox::test::TempFolder();
    // 名 takes two bytes: C:\ + 125 of them + \ is 254 bytes, the most that fits.
    const std::wstring longest = L"C:\\" + std::wstring(125, L'\x540D') + L"\\";
    const struct {
        const char* what;
        std::wstring folder;
    } cases[] = {
        {"a Japanese user name", base + L"\x540D\x524D\\"},
        {"mixed with single-byte characters", base + L"a\x65E5\x672C b\\"},
        {"254 bytes in 127 characters", longest},
    };
    qox::test::TmpVariable tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CreateDirectoryW(c.folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        tmp.Set(c.folder);
        std::wstring t = Routines().GetTempFolder();
        EXPECT_EQ(t, c.folder);
        EXPECT_EQ(t.find(L'\0'), std::wstring::npos);
        EXPECT_TRUE(MainWindowRoutines::IsUsableTempFolder(t));
        RemoveDirectoryW(c.folder.c_str());
    }
}

TEST(DoubleByteTempFolder, AFolderOfMoreThan254BytesLeavesTheWholeBuffer) {
    ASSERT_EQ(GetACP(), 932u) << "this program must run with the Japanese ANSI code page";
    // 126 double-byte characters: 129 characters in all, but 256 bytes.
    const std::wstring tooLong = L"C:\\" + std::wstring(126, L'\x540D') + L"\\";
    std::wstring t;
    {
        qox::test::TmpVariable tmp;
        tmp.Set(tooLong);
        t = Routines().GetTempFolder();
    }
    EXPECT_NE(t, tooLong);
    EXPECT_FALSE(MainWindowRoutines::IsUsableTempFolder(t));
}

}  // namespace
