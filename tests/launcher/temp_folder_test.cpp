// The temporary folder as the launcher asks Windows for it.
#include <gtest/gtest.h>

#include "main_window_routines.h"
#include "qox_test_support.h"

namespace {

using qox::launcher_test::MainWindowRoutines;
using qox::launcher_test::Routines;

class TempFolderTest : public ::testing::Test {
protected:
    qox::test::TmpVariable tmp_;
};

TEST_F(TempFolderTest, IsWhatWindowsGivesEndingWithABackslash) {
    MainWindowRoutines& main = Routines();
    std::wstring t = main.GetTempFolder();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), L'\\');
    char ansi[MAX_PATH + 1];
    DWORD n = GetTempPathA(MAX_PATH + 1, ansi);
    EXPECT_EQ(t, std::wstring(ansi, ansi + n));
    EXPECT_TRUE(MainWindowRoutines::IsUsableTempFolder(t));
    // A literal with a leading backslash doubles it and still names the folder inside.
    EXPECT_EQ(GetFileAttributesW((t + L"\\").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(TempFolderTest, APathOf254CharactersFitsAndALongerOneLeavesTheWholeBuffer) {
    MainWindowRoutines& main = Routines();
    // C:\ plus a name plus the ending backslash: 254 characters.
    std::wstring fits = L"C:\\" + std::wstring(250, L'a') + L"\\";
    ASSERT_EQ(fits.size(), 254u);
    tmp_.Set(fits.c_str());
    char probe[256];
    if (GetTempPathA(256, probe) != 254) GTEST_SKIP() << "this Windows does not take TMP as it stands";
    EXPECT_EQ(main.GetTempFolder(), fits);

    std::wstring tooLong = L"C:\\" + std::wstring(251, L'b') + L"\\";
    tmp_.Set(tooLong.c_str());
    std::wstring t = main.GetTempFolder();
    EXPECT_EQ(t.size(), 255u);
    // The launcher deletes nothing on such a path.
    EXPECT_FALSE(MainWindowRoutines::IsUsableTempFolder(t));
}

TEST(UsableTempFolder, OnlyAnExistingFullPathEndingWithABackslashIsUsable) {
    qox::test::ScratchDir dir;
    const struct {
        std::wstring path;
        bool usable;
    } cases[] = {
        {dir.path() + L"\\", true},
        {dir.path(), false},                        // no trailing backslash
        {std::wstring(255, L'\0'), false},          // the unfilled buffer of a failed call
        {L"", false},
        {L"relative\\", false},
        {dir.path() + L"\\missing\\", false},
        {L"\\\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MainWindowRoutines::IsUsableTempFolder(c.path), c.usable) << c.path.size();
}

}  // namespace
