// Message boxes of the run time, read and answered from a second process.
#include <gtest/gtest.h>

#include "msgbox.h"
#include "qox_test_support.h"

namespace {

// The four rows cover a box with no title given, one titled box with a single OK button, and two
// Yes/No/Cancel boxes. The last row presses Close, which answers IDCANCEL even though no button is
// named Close.
TEST(MessageBoxes, ShowTheApplicationsTitleUnlessGivenOneAndAnswerByTheButton) {
    const struct {
        UINT style;
        const wchar_t* title;  // null: the application's title
        const wchar_t* press;
        int answer;
        const wchar_t* buttons;
        const wchar_t* defaultButton;
        bool icon;
    } cases[] = {
        {MB_OK, nullptr, L"OK", IDOK, L"OK", L"OK", false},
        {MB_OK | MB_ICONEXCLAMATION, L"File Not Found!", L"OK", IDOK, L"OK", L"OK", true},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, L"Question", L"No", IDNO, L"Yes,No,Cancel", L"Yes", true},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, L"Question", L"Close", IDCANCEL, L"Yes,No,Cancel", L"Yes", true},
    };
    for (const auto& c : cases) {
        // With no title given, the box must bear the application's title, which for this program
        // is "runtime_tests", so the answerer looks for that title.
        std::wstring title = c.title ? c.title : L"runtime_tests";
        SCOPED_TRACE(std::string(title.begin(), title.end()));
        // The answerer is started before MsgBox because MsgBox does not return until a button is
        // pressed in the box.
        qox::test::BoxAnswerer box(title, c.press);
        // The text holds a CR LF pair and a literal backslash followed by n. Both must reach the
        // box unchanged.
        int answer = c.title ? rt::MsgBox(L"Line one\r\nC:\\path\\n", c.style, std::wstring(c.title))
                             : rt::MsgBox(L"Line one\r\nC:\\path\\n", c.style);
        // If found is false, no box with this title appeared, and the checks that follow would
        // mean nothing.
        qox::test::BoxReport r = box.Finish();
        ASSERT_TRUE(r.found);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(r.title, title);
        EXPECT_EQ(r.text, L"Line one\r\nC:\\path\\n");
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.defaultButton, c.defaultButton);
        EXPECT_EQ(r.icon, c.icon);
    }
}

}  // namespace
