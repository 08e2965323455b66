// RunUnzip against the stand-in library: what it hands over, what the
// library's printed text becomes, and the failures of loading the library.
#include <gtest/gtest.h>

#include "CGUnzipFiles.h"
#include "CodeModule.h"
#include "archive_test_support.h"
#include "rt_error.h"

namespace {

using namespace archive_test;

// Script installs the scripted library calls and the result of 0, and returns the log that the
// fake library fills during the run.
TEST(RunUnzip, HandsTheLauncherOptionsPathsCallbacksAndVersionRecord) {
    const FakeLogRecord& log = Script({FakeCall{kFakeConfirm, "SESSION1/main.exe", 17, {}}}, 0);
    EXPECT_EQ(RunWithLauncherOptions(L"C:\\users\\Temp\\SESSION1.zip", L"C:\\users\\Temp\\"), 0);

    // Exactly one version call, and it comes before the single extraction call: the version record
    // is handed over first.
    EXPECT_EQ(log.versionCalls, 1);
    EXPECT_EQ(log.unzipCalls, 1);
    EXPECT_EQ(log.versionCallsBeforeUnzip, 1);
    // The fifteen option fields hold zero except 2 in the fourth and 1 in the tenth, eleventh and
    // fourteenth.
    EXPECT_EQ(OptionFields(log), (std::array<int32_t, 15>{0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_STREQ(log.archivePath, "C:\\users\\Temp\\SESSION1.zip");
    EXPECT_STREQ(log.extractFolder, "C:\\users\\Temp\\");

    // The first six callback slots follow a fixed order, with slot 2 left null; the loop below
    // checks that every later slot up to UZ_SLOT_COUNT is null, and its message counts slots from
    // 1.
    EXPECT_EQ(log.slots[0], reinterpret_cast<void*>(&CodeModule::CollectPrintedText));
    EXPECT_EQ(log.slots[1], nullptr);
    EXPECT_EQ(log.slots[2], reinterpret_cast<void*>(&CodeModule::AskOverwrite));
    EXPECT_EQ(log.slots[3], reinterpret_cast<void*>(&CodeModule::SupplyPassword));
    EXPECT_EQ(log.slots[4], reinterpret_cast<void*>(&CodeModule::AddListingLine));
    EXPECT_EQ(log.slots[5], reinterpret_cast<void*>(&CodeModule::ConfirmEntry));
    for (int slot = 6; slot < UZ_SLOT_COUNT; ++slot) EXPECT_EQ(log.slots[slot], nullptr) << "slot " << slot + 1;

    EXPECT_EQ(log.includeCount, 0);
    EXPECT_EQ(log.excludeCount, 0);
    // The include and exclude lists go over as null, together with their zero counts.
    EXPECT_EQ(log.listsAllNull, 1);
    // The answer that the launcher's ConfirmEntry gave to the one scripted entry.
    EXPECT_EQ(log.answers[0], 0);  // ConfirmEntry

    // The record is 64 bytes, which is the 0x40 in its leading field: 8 leading bytes, three
    // space-padded NUL-ended texts of 10, 20 and 10 bytes at offsets 8, 18 and 38, then 16 zero
    // bytes from offset 48 (8+10+20+10+16 = 64).
    std::string version = Bytes(log.version, sizeof log.version);
    EXPECT_EQ(version.substr(0, 8), std::string("\x40\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(version.substr(8, 10), std::string(9, ' ') + '\0');
    EXPECT_EQ(version.substr(18, 20), std::string(19, ' ') + '\0');
    EXPECT_EQ(version.substr(38, 10), std::string(9, ' ') + '\0');
    EXPECT_EQ(version.substr(48), std::string(16, '\0'));
}

TEST(RunUnzip, EachArgumentFeedsItsOwnFieldSignExtended) {
    const FakeLogRecord& log = Script({});
    // The distinct values show where each argument lands; -1, -32768 and 32767 show that the sign
    // is kept at the ends of the 16-bit range.
    CodeModule::RunUnzip(L"a.zip", L"out", 103, 104, 105, -1, 107, 108, -32768, 110, 111, 112, 113, 114, 115, 116,
                         32767);
    // The record's order: the 8th argument's value leads, the 1st option's stands 8th.
    EXPECT_EQ(OptionFields(log),
              (std::array<int32_t, 15>{110, 104, 105, -1, 107, 108, -32768, 103, 111, 112, 113, 114, 115, 116, 32767}));
    // Bytes 12 to 15 are the fourth 32-bit field; -1 fills all four bytes with 0xFF, so it was
    // widened to 32 bits rather than stored as 16.
    EXPECT_EQ(Bytes(log.options + 12, 4), std::string(4, '\xFF'));
}

// A negative result must also pass through unchanged.
TEST(RunUnzip, ReturnsTheLibrarysResultUnchanged) {
    Script({}, 12);
    EXPECT_EQ(RunWithLauncherOptions(), 12);
    Script({}, -7);
    EXPECT_EQ(RunWithLauncherOptions(), -7);
}

TEST(RunUnzip, PathsReachTheLibraryInTheAnsiCodePage) {
    // In code page 1252, é becomes the single byte 0xE9, which the expected path below spells out.
    if (GetACP() != 1252) GTEST_SKIP() << "expects the Western code page";
    const FakeLogRecord& log = Script({});
    RunWithLauncherOptions(L"C:\\caf\u00E9\\a.zip", L"");
    EXPECT_STREQ(log.archivePath, "C:\\caf\xE9\\a.zip");
    EXPECT_STREQ(log.extractFolder, "");
}

// The code page would give another path ("?" for a Chinese letter, "L" for
// "\u0141"): such a path never reaches the library, whose entries would go
// into another folder.
TEST(RunUnzip, APathThatTheCodePageCannotHoldNeverReachesTheLibrary) {
    if (GetACP() != 1252) GTEST_SKIP() << "expects the Western code page";
    const struct {
        const char* what;
        std::wstring archive, folder;
    } cases[] = {
        {"the archive", L"C:\\caf\u00E9\\\u4E2D.zip", L"C:\\Temp\\"},
        {"the extraction folder", L"C:\\Temp\\SESSION1.zip", L"C:\\Users\\\u0141ukasz\\Temp\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeLogRecord& log = Script({});
        try {
            // The call should throw, so the ADD_FAILURE after it is reached only when no error
            // comes.
            RunWithLauncherOptions(c.archive, c.folder);
            ADD_FAILURE() << "no error raised";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 76);
            EXPECT_EQ(e.source(), L"CodeModule::RunUnzip");
        }
        // Zero version calls shows that the path check fails before the library is touched at all.
        EXPECT_EQ(log.versionCalls, 0);
        EXPECT_EQ(log.unzipCalls, 0);
    }
}

// Printed chunks are joined with no separator, and each run starts again from empty, so an empty
// script leaves empty text.
TEST(RunUnzip, LastMessageTextHoldsOnlyTheLatestExtraction) {
    Script({Print("first\n"), Print("second")});
    RunWithLauncherOptions();
    EXPECT_EQ(CodeModule::LastMessageText, L"first\nsecond");

    Script({Print("third")});
    RunWithLauncherOptions();
    EXPECT_EQ(CodeModule::LastMessageText, L"third");
    EXPECT_EQ(CodeModule::PrintedText, L"third");

    Script({});
    RunWithLauncherOptions();
    EXPECT_EQ(CodeModule::LastMessageText, L"");
}

struct PrintCase {
    const char* name;
    std::string chunk;
    int32_t length;
    std::wstring added;
};

TEST(CollectPrintedText, KeepsEachChunkByItsRules) {
    const std::string big(40000, 'x');
    // Each chunk is checked between "<" and ">" chunks, so any text that leaks into a neighbouring
    // chunk would show. A line feed at the start becomes CR LF and drops the rest of the chunk, a
    // NUL ends the chunk, a length of zero or less adds nothing, and 40000 bytes are cut to 32801.
    const PrintCase cases[] = {
        {"plain", "Archive:  x.zip", 15, L"Archive:  x.zip"},
        {"LF first drops the rest", "\nmore text", 10, L"\r\n"},
        {"LF alone", "\n", 1, L"\r\n"},
        {"LF at the end stays", "inflating: a\n", 13, L"inflating: a\n"},
        {"NUL first", std::string("\0abc", 4), 4, L""},
        {"stops before NUL", std::string("ab\0cd", 5), 5, L"ab"},
        {"length 0", "abc", 0, L""},
        {"negative length", "abc", -3, L""},
        {"shorter length", "abcdef", 3, L"abc"},
        {"cut after 32801 bytes", big, 40000, std::wstring(32801, L'x')},
    };
    for (const PrintCase& c : cases) {
        const FakeLogRecord& log = Script({Print("<"), Print(c.chunk.data(), c.length), Print(">")});
        RunWithLauncherOptions();
        EXPECT_EQ(CodeModule::PrintedText, L"<" + c.added + L">") << c.name;
        EXPECT_EQ(CodeModule::LastMessageText, CodeModule::PrintedText) << c.name;
        // answers[1] is the callback's return for the middle chunk, and it is 0 in every case.
        EXPECT_EQ(log.answers[1], 0) << c.name;
    }
}

// The child side of MissingLibraryRaisesFileNotFound: runs from a folder without unzip32.dll.
TEST(RunUnzip, DISABLED_MissingLibraryChild) {
    // Text set beforehand shows that a failed load clears the previous message text.
    CodeModule::LastMessageText = L"left from before";
    try {
        RunWithLauncherOptions();
        ADD_FAILURE() << "no error raised";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.source(), L"CodeModule::RunUnzip");
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), L"File not found: unzip32.dll");
    }
    EXPECT_EQ(CodeModule::LastMessageText, L"");
    EXPECT_EQ(CodeModule::PrintedText, L"");

    // The class wrapper raises the same error 53, under its own source name.
    CGUnzipFiles unzip;
    try {
        unzip.Unzip(L"a.zip", L"out");
        ADD_FAILURE() << "no error raised";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.source(), L"CGUnZipFiles::Unzip");
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), L"File not found: unzip32.dll");
    }

    // Once the library is in place, the next extraction loads it.
    wchar_t library[MAX_PATH] = {};
    // The parent test put the library's path in this variable. Copying the library in after the
    // failed loads shows that the next extraction tries the load again.
    GetEnvironmentVariableW(L"QOX_TEST_FAKE_UNZIP32", library, MAX_PATH);
    ASSERT_TRUE(CopyFileW(library, (qox::test::TestProgramFolder() + L"\\unzip32.dll").c_str(), FALSE));
    const FakeLogRecord& log = Script({Print("now here")}, 3);
    EXPECT_EQ(RunWithLauncherOptions(), 3);
    EXPECT_EQ(log.unzipCalls, 1);
    EXPECT_EQ(CodeModule::LastMessageText, L"now here");
    // The parent test learns from this mark that the child's checks passed.
    MarkChildPassed();
}

TEST(RunUnzip, MissingLibraryRaisesFileNotFound) {
    std::wstring fake = qox::test::TestProgramFolder() + L"\\unzip32.dll";
    // The child test reads this variable to find the library it copies in after its failed loads.
    SetEnvironmentVariableW(L"QOX_TEST_FAKE_UNZIP32", fake.c_str());
    ChildFolder child;
    EXPECT_TRUE(child.Run(L"RunUnzip.DISABLED_MissingLibraryChild"));
}

// The child side of MissingEntryRaisesAfterVersionRan: its unzip32.dll lacks Wiz_SingleEntryUnzip.
TEST(RunUnzip, DISABLED_MissingEntryChild) {
    // Two calls show that the missing entry is raised again on the second call, and versionCalls
    // of 1 in each fresh log shows that the version call ran before the missing entry was found.
    for (int call = 1; call <= 2; ++call) {
        const FakeLogRecord& log = Script({});
        try {
            RunWithLauncherOptions();
            ADD_FAILURE() << "no error raised in call " << call;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.source(), L"CodeModule::RunUnzip");
            EXPECT_EQ(e.number(), 453);
            EXPECT_EQ(e.description(), L"Can't find DLL entry point Wiz_SingleEntryUnzip in unzip32.dll");
        }
        EXPECT_EQ(log.versionCalls, 1) << "call " << call;
    }
    MarkChildPassed();
}

TEST(RunUnzip, MissingEntryRaisesAfterVersionRan) {
    // The child runs with a library that has a version call but no Wiz_SingleEntryUnzip.
    ChildFolder child(qox::test::TestProgramFolder() + L"\\no_entry\\unzip32.dll");
    EXPECT_TRUE(child.Run(L"RunUnzip.DISABLED_MissingEntryChild"));
}

}  // namespace
