// The library's callbacks as the stand-in library calls them: the password
// answer and its setting, the listing lines and the overwrite question.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CodeModule.h"
#include "app.h"
#include "archive_test_support.h"
#include "rt_error.h"
#include "text.h"
#include "win_handles.h"

namespace {

using namespace archive_test;

// The password expected when QOX.ini supplies none. It is nine characters, so with its ending 0 it
// needs at least 10 bytes of room, and the size cases below probe that boundary. It is also the
// default handed to GetPrivateProfileStringW further down, so both readings agree when the key is
// missing.
const std::string kDefaultPassword = "morvekaln";

// The first `count` bytes of a password buffer after the callback ran.
std::string Room(const FakeLogRecord& log, int call, size_t count) { return Bytes(log.passwordBuffers[call], count); }
// The scripted library fills every password buffer with kFakeUntouched before the callback runs,
// so a run of that byte marks room the callback left alone.
std::string Untouched(size_t count) { return std::string(count, static_cast<char>(kFakeUntouched)); }

TEST(SupplyPassword, AnswersEveryRequestWithTheDefaultPasswordWithinItsRoom) {
    // Every expectation below assumes the default password, so a QOX.ini beside the program would
    // make the cases fail for a reason that has nothing to do with buffer size.
    ASSERT_FALSE(qox::test::PathExists(rt::App::Path() + L"\\QOX.ini")) << "the default needs no QOX.ini here";
    struct Case {
        int32_t size;
        int32_t answer;
        std::string written;  // the first kFakePasswordBufferSize bytes of the buffer afterwards
    };
    // Nine password bytes plus 11 zeros make 20: within its room the callback zero-fills whatever
    // the password does not use.
    const std::string padded20 = kDefaultPassword + std::string(11, '\0');
    // Traced: size 20 gets the password, then zeros up to byte 20. Size 300 gets zeros only up to
    // byte 257, so the room written is capped at 257 bytes. Size 9 cannot hold nine characters and
    // the 0, so the answer is 1 and all 512 bytes stay untouched.
    const Case cases[] = {
        {20, 0, padded20 + Untouched(512 - 20)},
        {10, 0, kDefaultPassword + '\0' + Untouched(512 - 10)},  // exactly fits with its ending 0
        {300, 0, kDefaultPassword + std::string(257 - 9, '\0') + Untouched(512 - 257)},
        {9, 1, Untouched(512)},  // no room for the ending 0: declined, nothing cut short
        {0, 1, Untouched(512)},
        {-1, 1, Untouched(512)},
    };
    for (const Case& c : cases) {
        // Two requests in one extraction show that a repeated request gets the same answer and the
        // same bytes.
        const FakeLogRecord& log = Script({Password(c.size), Password(c.size)});
        RunWithLauncherOptions();
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(log.answers[call], c.answer) << "size " << c.size << ", request " << call + 1;
            EXPECT_EQ(Room(log, call, 512), c.written) << "size " << c.size << ", request " << call + 1;
        }
        // A request declined for lack of room leaves PasswordDeclined at 0. This differs from an
        // empty or unreadable setting, where it becomes 1.
        EXPECT_EQ(CodeModule::PasswordDeclined, 0) << "size " << c.size;
    }
}

void WriteSettings(const std::string& text) {
    // Writes the bytes exactly as given, so tests can put byte order marks, NULs and odd line ends
    // into the file.
    qox::test::WriteFileBytes(rt::App::Path() + L"\\QOX.ini", text);
}

// The archive password as Windows' own profile function reads QOX.ini, which
// it can while the path is short.
std::wstring PasswordAsTheProfileFunctionReadsIt() {
    // The default here equals kDefaultPassword. n counts the characters copied without the ending
    // 0, so the result is exactly the value Windows reports.
    std::vector<wchar_t> value(1024);
    DWORD n = GetPrivateProfileStringW(L"Archive", L"Password", L"morvekaln", value.data(),
                                       static_cast<DWORD>(value.size()), (rt::App::Path() + L"\\QOX.ini").c_str());
    return std::wstring(value.data(), n);
}

// The child side of SettingFromQoxIni: runs from its own folder, where it may write QOX.ini.
TEST(SupplyPassword, DISABLED_SettingChild) {
    struct Case {
        const char* settings;  // QOX.ini, or nullptr for no file
        int32_t answer;
        std::string password;
    };
    // An empty Password= value is answered with 1 and writes nothing rather than falling back to
    // the default. A missing section or a missing key does fall back.
    const Case cases[] = {
        {nullptr, 0, kDefaultPassword},
        {"[Archive]\r\nPassword=open sesame\r\n", 0, "open sesame"},
        {"[Other]\r\nPassword=elsewhere\r\n", 0, kDefaultPassword},
        {"[Archive]\r\nUser=x\r\n", 0, kDefaultPassword},
        {"[Archive]\r\nPassword=\r\n", 1, ""},
        {"[Archive]\r\nPassword=caf\xE9\r\n", 0, "caf\xE9"},
    };
    for (const Case& c : cases) {
        std::wstring file = rt::App::Path() + L"\\QOX.ini";
        // Removing the file first makes each case see either no file or exactly its own settings,
        // never those of the previous case.
        DeleteFileW(file.c_str());
        if (c.settings) WriteSettings(c.settings);
        EXPECT_EQ(CodeModule::ArchivePassword(), rt::FromAnsi(c.password)) << (c.settings ? c.settings : "no file");
        // Comparing with GetPrivateProfileStringW ties each expectation to Windows' own reading of
        // the file, not only to the table.
        EXPECT_EQ(CodeModule::ArchivePassword(), PasswordAsTheProfileFunctionReadsIt())
            << (c.settings ? c.settings : "no file");

        // With a 64-byte buffer, an answered request holds the password followed by zeros to byte
        // 64. A declined one leaves all 64 bytes untouched.
        const FakeLogRecord& log = Script({Password(64)});
        RunWithLauncherOptions();
        EXPECT_EQ(log.answers[0], c.answer) << (c.settings ? c.settings : "no file");
        if (c.answer == 0)
            EXPECT_EQ(Room(log, 0, 64), c.password + std::string(64 - c.password.size(), '\0'));
        else
            EXPECT_EQ(Room(log, 0, 64), Untouched(64));
    }
    // Removed so nothing that runs later in this child finds a QOX.ini.
    DeleteFileW((rt::App::Path() + L"\\QOX.ini").c_str());
    MarkChildPassed();
}

TEST(SupplyPassword, SettingFromQoxIni) {
    // The child writes QOX.ini in its own folder, so these settings never reach the folder this
    // test run uses.
    ChildFolder child(qox::test::TestProgramFolder() + L"\\unzip32.dll");
    EXPECT_TRUE(child.Run(L"SupplyPassword.DISABLED_SettingChild"));
}

// Runs an extraction with two password requests, which must both be
// declined with nothing written.
void ExpectAnExtractionToDeclineTwoRequests() {
    // Only the first buffer is compared; the second answer of 1 and PasswordDeclined of 1 show
    // that the second request was declined too.
    const FakeLogRecord& log = Script({Password(64), Password(64)});
    RunWithLauncherOptions();
    EXPECT_EQ(log.answers[0], 1);
    EXPECT_EQ(log.answers[1], 1);
    EXPECT_EQ(Room(log, 0, 64), Untouched(64));
    EXPECT_EQ(CodeModule::PasswordDeclined, 1);
}

// Splits each 16-bit wchar_t into two bytes in the order asked for: 0x041A gives bytes 04 1A
// big-endian and 1A 04 little-endian. No byte order mark is written; the cases prepend it
// themselves.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes;
    for (wchar_t c : text) {
        char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The child side of QoxIniIsReadAsWindowsReadsAProfile.
TEST(ArchivePassword, DISABLED_ProfileRulesChild) {
    const std::wstring kurs = L"\x041A\x0443\x0440\x0441";  // Cyrillic, in no Western ANSI code page
    // More than one read of the file: the key is in the first read only.
    std::string comments;
    while (comments.size() < 5000) comments += "; a publisher's note about this course and its sessions\r\n";
    // Each expected value is what Windows' profile function returns, as the second check in the
    // loop confirms. Names compare without case, and blanks and tabs around names and the value
    // are trimmed. The first key and the first matching section win, and a first key without = or
    // a header without ] gives the default. One matching pair of quotes is stripped, and a value
    // ends at a NUL. The NUL case gives its length explicitly so the bytes after the NUL stay in
    // the file.
    const struct {
        const char* what;
        std::string settings;
        std::wstring password;
    } cases[] = {
        {"names in another case", "[archive]\r\npassword=lower\r\n", L"lower"},
        {"blanks around names and value", "  [ Archive ]  \r\n  Password  =  spaced  \r\n", L"spaced"},
        {"tabs around the value", "[Archive]\r\nPassword=\ttab\t\r\n", L"tab"},
        {"the first key wins", "[Archive]\r\nPassword=first\r\nPassword=second\r\n", L"first"},
        {"a first key without =", "[Archive]\r\nPassword\r\nPassword=later\r\n", L"morvekaln"},
        {"the first section wins", "[Archive]\r\nPassword=x\r\n[Archive]\r\nPassword=y\r\n", L"x"},
        {"a later section of the name", "[Archive]\r\nUser=u\r\n[Archive]\r\nPassword=later\r\n", L"morvekaln"},
        {"a key before any section", "Password=outside\r\n[Archive]\r\n", L"morvekaln"},
        {"a note after the header", "[Archive] note\r\nPassword=noted\r\n", L"noted"},
        {"a header without ]", "[Archive\r\nPassword=open\r\n", L"morvekaln"},
        {"a key that a ; hides", "[Archive]\r\n;Password=hidden\r\nPassword=shown\r\n", L"shown"},
        {"= in the value", "[Archive]\r\nPassword=a=b\r\n", L"a=b"},
        {"double quotes", "[Archive]\r\nPassword=\"  quoted  \"\r\n", L"  quoted  "},
        {"single quotes", "[Archive]\r\nPassword='single'\r\n", L"single"},
        {"quotes that differ", "[Archive]\r\nPassword=\"mixed'\r\n", L"\"mixed'"},
        {"one quote", "[Archive]\r\nPassword=\"\r\n", L"\""},
        {"empty quotes", "[Archive]\r\nPassword=\"\"\r\n", L""},
        {"one pair of quotes only", "[Archive]\r\nPassword=\"a\"b\"\r\n", L"a\"b"},
        {"LF line ends", "[Archive]\nPassword=lf\n", L"lf"},
        {"CR line ends", "[Archive]\rPassword=cr\r", L"cr"},
        {"no line end", "[Archive]\r\nPassword=last", L"last"},
        {"a key before 5,000 bytes of comment lines", "[Archive]\r\nPassword=early\r\n" + comments, L"early"},
        {"a NUL in the value", std::string("[Archive]\r\nPassword=a\0b\r\n", 24), L"a"},
        {"end-of-file marks around the value", "[Archive]\r\nPassword=\x1A z \x1A\r\n", L"z"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Archive]\r\nPassword=caf\xC3\xA9\r\n", L"caf\x00E9"},
        {"UTF-16 with its mark", "\xFF\xFE" + Utf16(L"[Archive]\r\nPassword=" + kurs + L"\r\n", false), kurs},
        {"big-endian UTF-16 with its mark", "\xFE\xFF" + Utf16(L"[Archive]\r\nPassword=" + kurs + L"\r\n", true),
         kurs},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE attaches the case's description to any failure from the checks that follow
        // in this pass.
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        EXPECT_EQ(CodeModule::ArchivePassword(), c.password);
        EXPECT_EQ(CodeModule::ArchivePassword(), PasswordAsTheProfileFunctionReadsIt());
    }
    DeleteFileW((rt::App::Path() + L"\\QOX.ini").c_str());
    MarkChildPassed();
}

TEST(ArchivePassword, QoxIniIsReadAsWindowsReadsAProfile) {
    ChildFolder child(qox::test::TestProgramFolder() + L"\\unzip32.dll");
    EXPECT_TRUE(child.Run(L"ArchivePassword.DISABLED_ProfileRulesChild"));
}

// The child side of AQoxIniThatCannotBeReadIsNeverTheDefault.
TEST(ArchivePassword, DISABLED_UnreadableChild) {
    // Two ways to make QOX.ini exist yet fail to open: a folder of that name, or a file held open
    // with no sharing.
    const std::wstring file = rt::App::Path() + L"\\QOX.ini";
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"a folder named QOX.ini", true}, {"a QOX.ini held open without sharing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::Handle held;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(file.c_str(), nullptr));
        } else {
            WriteSettings("[Archive]\r\nPassword=held\r\n");
            // Share mode 0 makes any other open of the file fail until held is reset.
            held.reset(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held.valid());
        }
        int32_t error = 0;
        try {
            CodeModule::ArchivePassword();
        } catch (const rt::RuntimeError& e) {
            error = e.number();
        }
        // An unreadable file raises rt::RuntimeError number 70 instead of returning the default;
        // error stays 0 if nothing is thrown.
        EXPECT_EQ(error, 70);

        // The request is declined, never answered with the default.
        ExpectAnExtractionToDeclineTwoRequests();
        // The path that could not be read is recorded in full in SettingsFileNotRead.
        EXPECT_EQ(CodeModule::SettingsFileNotRead, file);

        // The handle must close first, because a file held without delete sharing cannot be
        // deleted.
        held.reset();
        // DeleteFileW does not remove folders, so the folder case needs RemoveDirectoryW.
        if (c.folder) RemoveDirectoryW(file.c_str());
        DeleteFileW(file.c_str());
        // The next extraction forgets it.
        Script({Password(64)});
        RunWithLauncherOptions();
        EXPECT_EQ(CodeModule::SettingsFileNotRead, L"");
    }
    MarkChildPassed();
}

TEST(ArchivePassword, AQoxIniThatCannotBeReadIsNeverTheDefault) {
    ChildFolder child(qox::test::TestProgramFolder() + L"\\unzip32.dll");
    EXPECT_TRUE(child.Run(L"ArchivePassword.DISABLED_UnreadableChild"));
}

// The child side of AnEmptySettingDeclinesUntilTheNextExtraction.
TEST(SupplyPassword, DISABLED_EmptySettingChild) {
    // An empty value, unlike a missing one, declines instead of using the default.
    WriteSettings("[Archive]\r\nPassword=\r\n");
    ExpectAnExtractionToDeclineTwoRequests();

    // Within the extraction a declined request is not asked again, even once a password is set...
    WriteSettings("[Archive]\r\nPassword=later\r\n");
    char buffer[16] = {};
    // The 16-byte buffer starts zeroed, so the check catches any byte written. An answer of 1
    // shows that the declined state outlives the new setting within this extraction.
    EXPECT_EQ(CodeModule::SupplyPassword(buffer, sizeof buffer, "", ""), 1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, '\0'));

    // ...but the next extraction starts afresh and reads the setting again.
    const FakeLogRecord& next = Script({Password(64)});
    RunWithLauncherOptions();
    EXPECT_EQ(next.answers[0], 0);
    // "later" is five characters, so six bytes hold it and its ending 0.
    EXPECT_EQ(Room(next, 0, 6), std::string("later\0", 6));
    EXPECT_EQ(CodeModule::PasswordDeclined, 0);
    MarkChildPassed();
}

TEST(SupplyPassword, AnEmptySettingDeclinesUntilTheNextExtraction) {
    ChildFolder child(qox::test::TestProgramFolder() + L"\\unzip32.dll");
    EXPECT_TRUE(child.Run(L"SupplyPassword.DISABLED_EmptySettingChild"));
}

// An 80-column entry line from its fields: name (50), size (7), 2 blanks, date (8), 2 blanks, time (5), 6 blanks.
std::wstring EntryLine(const std::wstring& name, const std::wstring& size, const std::wstring& date,
                       const std::wstring& time) {
    // The name is padded to 50 columns, so callers pass at most 50 characters. The fields add up
    // as 50 + 7 + 2 + 8 + 2 + 5 + 6, which makes 80 columns.
    return name + std::wstring(50 - name.size(), L' ') + size + L"  " + date + L"  " + time + std::wstring(6, L' ');
}

// 9 + 43 + 4 + 5 + 4 + 5 + 4 + 6 makes 80, the width asserted at the start of the next test.
const std::wstring kHeader = L"Filename:" + std::wstring(43, L' ') + L"Size" + std::wstring(5, L' ') + L"Date" +
                             std::wstring(5, L' ') + L"Time" + std::wstring(6, L' ');

TEST(AddListingLine, WritesTheHeaderOnceThenOneLinePerEntry) {
    ASSERT_EQ(kHeader.size(), 80u);
    struct Case {
        std::string name;
        int32_t size, month, day, year, hour, minute;
        std::wstring line;
    };
    // Only the first 50 characters of a name appear in the line, so the ten X's must be cut.
    const std::string name60 = std::string(50, 'n') + std::string(10, 'X');
    // Traced: size 12345678 keeps its last seven characters, 2345678, and years show their last
    // two digits, 2013 as 13 and 80 as 80. The hour is padded with a blank to two columns and the
    // minute with a zero. A negative size or hour keeps its sign, and in the wide case 0x107DD
    // keeps 0x07DD, which is 2013.
    const Case cases[] = {
        {name60, 5, 3, 7, 2013, 9, 5, EntryLine(std::wstring(50, L'n'), L"      5", L"03/07/13", L" 9:05")},
        {"SESSION1/main.exe", 1234567, 12, 31, 1999, 0, 0,
         EntryLine(L"SESSION1/main.exe", L"1234567", L"12/31/99", L" 0:00")},
        {"big.bin", 12345678, 1, 1, 2000, 23, 59, EntryLine(L"big.bin", L"2345678", L"01/01/00", L"23:59")},
        {"neg", -5, 10, 9, 80, -5, 30, EntryLine(L"neg", L"     -5", L"10/09/80", L"-5:30")},
        // Only the low 16 bits of the date and time words count.
        {"wide", 0, 0x10003, 0x20007, 0x107DD, 0x10009, 0x30005,
         EntryLine(L"wide", L"      0", L"03/07/13", L" 9:05")},
        {"", 0, 1, 2, 3, 4, 5, EntryLine(L"", L"      0", L"01/02/03", L" 4:05")},
    };
    for (const Case& c : cases) {
        // The nine words go in order to the leading arguments of AddListingLine, the same order
        // the direct call in the next test uses.
        FakeCall entry{kFakeListing, c.name.c_str(), 0, {c.size, 1, 50, c.month, c.day, c.year, c.hour, c.minute, 0}};
        // Two identical entries show that the header is written before the first line only.
        Script({entry, entry});
        RunWithLauncherOptions();
        ASSERT_EQ(c.line.size(), 80u) << c.name;
        EXPECT_EQ(CodeModule::ListingText, kHeader + L"\r\n" + c.line + L"\r\n" + c.line + L"\r\n") << c.name;
        EXPECT_EQ(CodeModule::ListingLineCount, 2) << c.name;
    }
}

TEST(AddListingLine, TheCountStopsAtItsLimitWithoutASecondHeader) {
    // An empty extraction resets ListingText, as the final check shows; the count is then set near
    // its limit by hand.
    Script({});
    RunWithLauncherOptions();
    // 32767 is the largest 16-bit signed value. The line is still appended, but the count does not
    // go past it. No header is added even though the text was empty, so the header follows the
    // count, not the text.
    CodeModule::ListingLineCount = 32767;
    CodeModule::AddListingLine(5, 0, 0, 3, 7, 2013, 9, 5, 0, "a", "", 0, 0);
    EXPECT_EQ(CodeModule::ListingLineCount, 32767);
    EXPECT_EQ(CodeModule::ListingText, EntryLine(L"a", L"      5", L"03/07/13", L" 9:05") + L"\r\n");
}

// What a user sees of the overwrite box, taken while it shows; then the
// button is pressed from a second process, as a user would.
struct SeenBox {
    // The box's text, buttons and default button as the answerer reports them.
    qox::test::BoxReport report;
    int defaultButton = 0;
    bool exclamationIcon = false;
};

// Polls up to 2000 times, 10 ms apart (about 20 seconds), for a visible window of the standard
// dialog class with this title. If none appears, seen is left as constructed.
void LookAtTheBoxThenPress(const std::wstring& title, const std::wstring& button, SeenBox& seen) {
    HWND box = nullptr;
    // The box exists before it has its icon: it shows once it is complete.
    for (int tries = 0; tries < 2000; ++tries) {
        box = FindWindowW(L"#32770", title.c_str());
        if (box != nullptr && IsWindowVisible(box)) break;
        box = nullptr;
        Sleep(10);
    }
    if (box == nullptr) return;
    // The shared system exclamation icon; the box's icon control is compared against it by handle.
    HICON exclamation = LoadIconW(nullptr, IDI_EXCLAMATION);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(child, GWL_STYLE);
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        // BS_TYPEMASK isolates the button type, so only the default push button, the one Enter
        // presses, sets defaultButton.
        if (_wcsicmp(cls, L"Button") == 0 && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            seen.defaultButton = GetDlgCtrlID(child);
        if (_wcsicmp(cls, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
            seen.exclamationIcon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == exclamation;
    }
    qox::test::BoxAnswerer user(title, button);
    seen.report = user.Finish();
}

TEST(AskOverwrite, AsksTheUserAndAnswersByTheButton) {
    const std::wstring title = L"RunUnZip32 - File Already Exists!";
    struct Case {
        const wchar_t* button;
        std::string name;
        int32_t answer;
    };
    // The 300-character name shows that the box text keeps only the first 256 characters. Pressing
    // Close must give the same answer as Cancel.
    const Case cases[] = {
        {L"Yes", "C:\\users\\Temp\\SESSION1\\main.exe", 102},
        {L"No", "C:\\users\\Temp\\SESSION1\\main.exe", 100},
        {L"Cancel", "", 104},
        {L"Close", std::string(300, 'a'), 104},  // the close button counts as Cancel
    };
    for (const Case& c : cases) {
        const std::string button = rt::ToAnsi(c.button);
        SeenBox seen;
        // The box blocks the extraction until a button is pressed, so the user thread must start
        // first. It captures seen and c by reference, which stay valid because the thread is
        // joined before the loop moves on.
        std::thread user([&] { LookAtTheBoxThenPress(title, c.button, seen); });
        const FakeLogRecord& log = Script({FakeCall{kFakeOverwrite, c.name.c_str(), 0, {}}});
        RunWithLauncherOptions();
        user.join();
        ASSERT_TRUE(seen.report.found) << "no box for " << button;
        // The text shown is the name cut to 256 characters, wrapped in "Overwrite " and "?".
        EXPECT_EQ(seen.report.text, L"Overwrite " + rt::FromAnsi(c.name.substr(0, 256)) + L"?") << button;
        EXPECT_EQ(seen.report.buttons, L"Yes,No,Cancel") << button;
        EXPECT_EQ(seen.report.defaultButton, L"Yes") << button;
        EXPECT_EQ(seen.defaultButton, IDYES) << button;
        EXPECT_TRUE(seen.exclamationIcon) << button;
        EXPECT_EQ(log.answers[0], c.answer) << button;
    }
}

}  // namespace
