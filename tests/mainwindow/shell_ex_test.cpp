// ShellEx over a stand-in for ShellExecuteA: what reaches the shell, and how
// each answer of the shell becomes the result and the run time's current error.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "app.h"
#include "main_window_test_support.h"
#include "rt_error.h"
#include "shell_api.h"
#include "text.h"

namespace {

// What the shell was asked, with null pointers kept apart from empty texts.
struct ShellCall {
    HWND owner = nullptr;
    std::optional<std::string> operation, file, parameters, directory;
    INT show = -1;
};

std::optional<std::string> Text(LPCSTR s) { return s ? std::optional<std::string>(s) : std::nullopt; }

class ShellEx : public ::testing::Test {
protected:
    void SetUp() override {
        shell_api::SetShellExecuteA([this](HWND owner, LPCSTR op, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
            ++calls;
            last = ShellCall{owner, Text(op), Text(file), Text(params), Text(dir), show};
            return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(answer));
        });
    }
    void TearDown() override { shell_api::SetShellExecuteA(nullptr); }

    frmMain& window = qox::test::LoadedMainWindow();
    int32_t answer = 42;
    int calls = 0;
    ShellCall last;
};

TEST_F(ShellEx, AcceptedAnswersReturnTrueAndRecordNoError) {
    for (int32_t r : {33, 34, 42, 1000, INT_MAX, -1, -33, INT_MIN}) {
        answer = r;
        rt::Err().Clear();
        EXPECT_TRUE(window.ShellEx(L"C:\\notes.txt")) << r;
        EXPECT_EQ(rt::Err().Number, 0) << r;
    }
}

TEST_F(ShellEx, EachRefusalIsRecordedAsTheCurrentErrorAndReturnsFalse) {
    const std::wstring general = L"An error occurred occurred whilst trying to open or print the selected file.";
    struct Row {
        int32_t r, number;
        std::wstring description;
    };
    std::vector<Row> rows = {
        {0, 7, L"Out of memory"},
        {2, 53, L"File not found"},
        {3, 76, L"Path not found"},
        {5, 75, L"Path/file access error"},
        {8, 7, L"Out of memory"},
        {11, -2147220445, L"The executable file is invalid or corrupt"},
        {26, 75, L"A sharing violation occurred."},
        {27, -2147220429, L"This file type does not have a valid file association."},
        {28, 286, L"The file could not be opened due to time out. Please try again in a moment."},
        {29, 285, L"The file could not be opened because the DDE transaction failed. Please try again in a moment."},
        {30, 285,
         L"The file could not be opened because the target application is busy. Please try again in a moment."},
        {31, -2147220425, L"No application is associated with this file type."},
        {32, 48, L"The specified dynamic-link library was not found."},
    };
    for (int32_t r : {1, 4, 6, 7, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25})
        rows.push_back({r, -2147220456 + r, general});
    ASSERT_EQ(rows.size(), 33u);  // every answer from 0 to 32

    const std::wstring source = rt::App::EXEName() + L".GShell";
    for (const Row& row : rows) {
        answer = row.r;
        rt::Err().Clear();
        EXPECT_FALSE(window.ShellEx(L"C:\\notes.txt", 1, L"", L"C:\\")) << row.r;
        EXPECT_EQ(rt::Err().Number, row.number) << row.r;
        EXPECT_EQ(rt::Err().Description, row.description) << row.r;
        EXPECT_EQ(rt::Err().Source, source) << row.r;
    }
}

TEST_F(ShellEx, ShowCommandRules) {
    struct Case {
        const wchar_t* file;
        int32_t show;
        const wchar_t* parameters;
        const wchar_t* folder;
        INT reaching;
    } cases[] = {
        // Programs are hidden whenever the shell is given parameters or a folder.
        {L"C:\\install\\setup.exe", 1, L"", L"C:\\install", SW_HIDE},
        {L"C:\\install\\SeTuP.ExE", 3, L"/quiet", L"", SW_HIDE},
        {L"C:\\docs\\notes.exe.txt", 1, L"", L"C:\\docs", SW_HIDE},
        {L"C:\\docs\\notes.txt", 3, L"", L"C:\\docs", 3},
        {L"C:\\docs\\notes.txt", 10, L"-p", L"", 10},
        // Without both, the shell always shows the window normally.
        {L"C:\\install\\setup.exe", 1, L"", L"", SW_SHOWNORMAL},
        {L"C:\\docs\\notes.txt", 0, L"", L"", SW_SHOWNORMAL},
        {L"C:\\docs\\notes.txt", 10, L"", L"", SW_SHOWNORMAL},
    };
    for (const Case& c : cases) {
        std::string file = rt::ToAnsi(c.file);
        SCOPED_TRACE(file);
        std::wstring operation = L"open";
        int32_t owner = 0;
        EXPECT_TRUE(window.ShellEx(c.file, c.show, c.parameters, c.folder, operation, owner));
        EXPECT_EQ(last.show, c.reaching);
        EXPECT_EQ(last.file, file);
        EXPECT_EQ(last.parameters, rt::ToAnsi(c.parameters));
        EXPECT_EQ(last.directory, rt::ToAnsi(c.folder));
    }
}

TEST_F(ShellEx, TheFileAloneOpensWithoutOwnerShownNormallyWithEmptyTexts) {
    EXPECT_TRUE(window.ShellEx(L"C:\\docs\\notes.txt"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last.owner, nullptr);
    EXPECT_EQ(last.operation, "open");
    EXPECT_EQ(last.parameters, "");  // an empty text, not a null pointer
    EXPECT_EQ(last.directory, "");
    EXPECT_EQ(last.show, SW_SHOWNORMAL);
}

TEST_F(ShellEx, PassesTheVerbAndOwnerAndHandsTheVerbBackAsTheShellSawIt) {
    std::wstring operation = L"print\u4E00";  // no character of the ANSI code page
    int32_t owner = 0x10086;
    EXPECT_TRUE(window.ShellEx(L"C:\\docs\\notes.txt", 10, L"", L"C:\\docs", operation, owner));
    EXPECT_EQ(last.owner, reinterpret_cast<HWND>(static_cast<intptr_t>(0x10086)));
    EXPECT_EQ(last.operation, rt::ToAnsi(L"print\u4E00"));
    EXPECT_EQ(operation, rt::FromAnsi(rt::ToAnsi(L"print\u4E00")));
    EXPECT_NE(operation, L"print\u4E00");
    EXPECT_EQ(owner, 0x10086);
}

}  // namespace
