// The real unzip32.dll, loaded by name and called through its exports the way
// the launcher calls it, with every callback recorded.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "test_support.h"
#include "unzip32.h"
#include "zip_builder.h"

namespace uztest {
namespace {

// Turns a POSIX-style path into one Windows accepts. A leading slash gets the drive prefix "Z:"
// and every slash becomes a backslash, so "/tmp/fx/a.zip" becomes "Z:\tmp\fx\a.zip". A path that
// already has a drive only has its slashes flipped, and an empty path stays empty.
std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// An unset variable gives an empty string, which SetUp takes as the signal to skip the test.
std::string envPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? windowsPath(value) : std::string();
}

// What the callbacks saw during one call; callbacks are plain functions, so it is global.
struct Recorder {
    std::vector<std::string> printed;
    std::vector<std::string> prompts;
    std::vector<std::string> confirmed;
    std::vector<std::string> overwriteQuestions;
    // Holds only the listing arguments the tests check; addListingLine drops the others.
    struct Line {
        int32_t size, month, day, year, hour, minute;
        std::string name;
        int32_t encrypted;
    };
    std::vector<Line> listing;
    // The answer supplyPassword gives to every prompt; set it to null to make the callback
    // decline.
    const char* password = "morvekaln";  // null: decline
    int32_t passwordRoom = 0;            // the buffer size that the library gave
    void (*throwOnPrint)() = nullptr;    // when set, the next printed text throws through it instead, from the callback
    int32_t overwriteAnswer = UZ_OVERWRITE_NO;
    // Id of the test's own thread, set in SetUp. sawThread compares each callback against it, and
    // TearDown fails the test if any callback differed.
    DWORD thread = 0;
    bool otherThread = false;

    void sawThread() { otherThread |= GetCurrentThreadId() != thread; }
    // Joins the printed chunks in arrival order, so assertions can search the whole output at
    // once.
    std::string text() const {
        std::string all;
        for (const auto& chunk : printed) all += chunk;
        return all;
    }
} recorder;

// Records one printed message after checking that the length the library passes equals the C
// string length, so a chunk with an embedded zero or a wrong count fails the test; it always
// returns 0.
int32_t WINAPI collectPrintedText(const char* text, int32_t length) {
    recorder.sawThread();
    // exchange clears the hook before calling it, so the fault fires on exactly one message and
    // later messages are recorded normally; the throwing call itself records nothing.
    if (auto fault = std::exchange(recorder.throwOnPrint, nullptr)) fault();
    EXPECT_EQ(int32_t(std::strlen(text)), length);
    recorder.printed.emplace_back(text, size_t(length));
    return 0;
}
int32_t WINAPI askOverwrite(const char* file) {
    recorder.sawThread();
    recorder.overwriteQuestions.push_back(file);
    return recorder.overwriteAnswer;
}
// Records the prompt and the room offered, then copies the password with its terminating zero only
// if it fits. With size 256, a 255-byte password needs 256 bytes and is written. A 256-byte
// password, or a null one, gets UZ_PASSWORD_NONE and the buffer is left untouched. The last
// argument is ignored.
int32_t WINAPI supplyPassword(char* buffer, int32_t size, const char* prompt, const char*) {
    recorder.sawThread();
    recorder.prompts.push_back(prompt);
    recorder.passwordRoom = size;
    // As the launcher does: a password that does not fit with its terminating zero is not sent.
    if (!recorder.password || std::strlen(recorder.password) >= size_t(size)) return UZ_PASSWORD_NONE;
    std::memcpy(buffer, recorder.password, std::strlen(recorder.password) + 1);
    return UZ_PASSWORD_WRITTEN;
}
// Keeps the size, date and time parts, name and encrypted flag of one listing row; the unnamed
// parameters are ignored.
void WINAPI addListingLine(int32_t size, int32_t, int32_t, int32_t month, int32_t day, int32_t year, int32_t hour,
                           int32_t minute, int32_t, const char* name, const char*, uint32_t, int32_t encrypted) {
    recorder.sawThread();
    recorder.listing.push_back({size, month, day, year, hour, minute, name, encrypted});
}
// Applies the same length check as the print callback to each entry name the library reports.
int32_t WINAPI confirmEntry(const char* name, int32_t length) {
    recorder.sawThread();
    EXPECT_EQ(int32_t(std::strlen(name)), length);
    recorder.confirmed.push_back(name);
    return 0;
}

// Each test loads the library afresh, resolves its two exports, resets the global recorder and
// wires all five callbacks; TearDown frees the library again.
class Unzip32Dll : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment variable takes precedence over the path compiled in as UNZIP32_DLL_PATH.
        // Without fixtures the test is skipped even when a library path is known.
        std::string dll = envPath("UNZIP32_DLL");
        if (dll.empty()) dll = windowsPath(UNZIP32_DLL_PATH);
        if (dll.empty() || envPath("UNZIP32_FIXTURES").empty()) GTEST_SKIP() << "UNZIP32_DLL or UNZIP32_FIXTURES not set";
        module_ = LoadLibraryA(dll.c_str());
        ASSERT_NE(module_, nullptr) << dll;
        // GetProcAddress returns a generic procedure pointer, so the cast goes through void* to
        // reach each export's own function pointer type.
        version_ = reinterpret_cast<UzpVersion2Fn>(reinterpret_cast<void*>(GetProcAddress(module_, "UzpVersion2")));
        unzip_ = reinterpret_cast<WizSingleEntryUnzipFn>(reinterpret_cast<void*>(GetProcAddress(module_, "Wiz_SingleEntryUnzip")));
        ASSERT_NE(version_, nullptr);
        ASSERT_NE(unzip_, nullptr);
        // The recorder is global and outlives each test, so it is replaced with a fresh one before
        // any callback can run.
        recorder = Recorder{};
        recorder.thread = GetCurrentThreadId();
        // The slot constants count from 1 while the array counts from 0.
        callbacks_.slot[UZ_SLOT_COLLECT_PRINTED_TEXT - 1] = reinterpret_cast<void*>(collectPrintedText);
        callbacks_.slot[UZ_SLOT_ASK_OVERWRITE - 1] = reinterpret_cast<void*>(askOverwrite);
        callbacks_.slot[UZ_SLOT_SUPPLY_PASSWORD - 1] = reinterpret_cast<void*>(supplyPassword);
        callbacks_.slot[UZ_SLOT_ADD_LISTING_LINE - 1] = reinterpret_cast<void*>(addListingLine);
        callbacks_.slot[UZ_SLOT_CONFIRM_ENTRY - 1] = reinterpret_cast<void*>(confirmEntry);
        // The launcher's own settings.
        options_.MessageLevel = 2;
        options_.HonorDirectories = 1;
        options_.OverWriteFiles = 1;
        options_.CaseSensitive = 1;
    }
    // The library is freed only when loading succeeded. The thread check runs even for tests that
    // failed earlier.
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        EXPECT_FALSE(recorder.otherThread) << "a callback came from another thread";
    }

    // Calls the library as the launcher does: version first, then the extraction.
    // A null archive leaves the call without an archive path.
    int32_t call(const char* archive, const std::string& folder) {
        // The version call comes first, with size set to the whole struct, as the launcher does. A
        // nonzero result fails the test, but the extraction still runs.
        UnzipVersion version{};
        version.size = sizeof version;
        EXPECT_EQ(version_(&version), 0);
        // The strings are copied into members so the raw pointers stored in options_ stay valid
        // through the call. data() supplies the non-const char* the options expect.
        archive_ = archive ? archive : "";
        folder_ = folder;
        options_.ArchivePath = archive ? archive_.data() : nullptr;
        options_.ExtractFolder = folder_.data();
        // Both name lists are empty with counts of zero, so the whole archive is processed.
        EntryNameList include{}, exclude{};
        return unzip_(0, include, 0, exclude, &options_, &callbacks_);
    }
    int32_t call(const std::string& archive, const std::string& folder) { return call(archive.c_str(), folder); }
    // Joins the fixtures folder and a file name with one backslash, e.g. "Z:\fx" and "plain.zip"
    // give "Z:\fx\plain.zip".
    std::string fixture(const char* name) const { return envPath("UNZIP32_FIXTURES") + "\\" + name; }
    // The launcher passes the folder with a trailing backslash and may double the one before the name.
    std::string folderOf(const ScratchFolder& scratch) const { return scratch.out().string() + "\\"; }

    HMODULE module_ = nullptr;
    UzpVersion2Fn version_ = nullptr;
    WizSingleEntryUnzipFn unzip_ = nullptr;
    UnzipCallbacks callbacks_{};
    UnzipOptions options_{};
    // Own the archive and folder text that options_ points into during call.
    std::string archive_, folder_;
};

// Fills the struct with 0xab and gives a size of 20. Every byte from offset 20 to the end must
// still be 0xab, showing the library honours the caller's size. A second call with the full size
// must then fill in the version string.
TEST_F(Unzip32Dll, VersionNeverWritesPastTheGivenSize) {
    UnzipVersion version;
    std::memset(&version, 0xab, sizeof version);
    version.size = 20;
    EXPECT_EQ(version_(&version), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&version);
    for (size_t i = 20; i < sizeof version; ++i) EXPECT_EQ(bytes[i], 0xab) << "byte " << i;
    version.size = sizeof version;
    EXPECT_EQ(version_(&version), 0);
    EXPECT_STREQ(version.a, "1.0.0");
}

TEST_F(Unzip32Dll, ExtractsTheSessionArchiveWithTheLauncherSettings) {
    ScratchFolder scratch;
    std::string archive = envPath("UNZIP32_FIXTURES") + "\\\\crypt.zip";  // doubled, as the launcher may send it
    EXPECT_EQ(call(archive, folderOf(scratch)), UZ_OK) << recorder.text();
    // Exactly one prompt covers the whole archive. readTree counts folders as well as files, so
    // the confirmation count equals files plus folders in the tree.
    EXPECT_EQ(recorder.prompts.size(), 1u);
    auto expected = readTree(fs::path(envPath("UNZIP32_FIXTURES")) / "tree");
    EXPECT_TRUE(readTree(scratch.out()) == expected);
    EXPECT_EQ(recorder.confirmed.size(), expected.size());
    EXPECT_LT(recorder.text().size(), 200u) << "a success prints little";
}

TEST_F(Unzip32Dll, ExtractsTheZip64Archive) {
    ScratchFolder scratch;
    // Spot-checks two entries of the many-entry Zip64 fixture rather than reading the whole tree
    // back.
    EXPECT_EQ(call(fixture("zip64-many.zip"), folderOf(scratch)), UZ_OK) << recorder.text();
    EXPECT_EQ(readFile(scratch.out() / "d065" / "f65599.txt"), "65599\n");
    EXPECT_EQ(readFile(scratch.out() / "d000" / "f00000.txt"), "0\n");
}

struct FailureCase {
    // Names the test instance; password is the answer to give (null declines), code the expected
    // result, and says must appear in the printed text.
    const char* label;
    std::string archive;  // in the fixtures folder
    const char* password;
    int32_t code;
    const char* says;
};

class Unzip32DllFailure : public Unzip32Dll, public ::testing::WithParamInterface<FailureCase> {};

// Besides the code and the wording, the output must stay short: under 1500 bytes in all, no chunk
// starting with a newline, and none over 400 bytes. Afterwards the output folder may hold only
// folders, whose readTree keys end in '/', so no file from a failed entry remains.
TEST_P(Unzip32DllFailure, PrintsAShortClearMessage) {
    ScratchFolder scratch;
    recorder.password = GetParam().password;
    EXPECT_EQ(call(fixture(GetParam().archive.c_str()), folderOf(scratch)), GetParam().code);
    const std::string text = recorder.text();
    EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
    EXPECT_LT(text.size(), 1500u) << text;
    for (const auto& chunk : recorder.printed) {
        EXPECT_NE(chunk.front(), '\n');
        EXPECT_LE(chunk.size(), 400u) << chunk;
    }
    for (const auto& [path, content] : readTree(scratch.out())) EXPECT_EQ(path.back(), '/') << path;
}

// The LongMissingPath name runs to 413 bytes below the fixtures folder: "missing\" (8), 200 'm',
// "\" (1), 200 'n' and ".zip" (4). That is more than one 400-byte chunk allows, so the message
// must shorten it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unzip32DllFailure,
    ::testing::Values(FailureCase{"WrongPassword", "crypt.zip", "wrong", UZ_ERR_BAD_PASSWORD, "password"},
                      FailureCase{"Declined", "crypt.zip", nullptr, UZ_ERR_NO_PASSWORD, "No password"},
                      FailureCase{"Missing", "missing.zip", "x", UZ_ERR_ARCHIVE_UNREADABLE, "Cannot open"},
                      // The path is cut at 120 bytes; the system's words follow.
                      FailureCase{"LongMissingPath",
                                  "missing\\" + std::string(200, 'm') + "\\" + std::string(200, 'n') + ".zip", "x",
                                  UZ_ERR_ARCHIVE_UNREADABLE, "...: "},
                      FailureCase{"NotZip", "tree\\readme.txt", "x", UZ_ERR_NOT_ZIP, "not a ZIP archive"}),
    [](const auto& info) { return std::string(info.param.label); });

// ExtractList turns the call into a listing. It must yield one row per file and folder of the
// tree, with years from 2020 and months from 1 to 12, and readme.txt at 23 bytes and flagged
// encrypted. No password prompt may appear and nothing may be written.
TEST_F(Unzip32Dll, ListsEveryEntryAndWritesNothing) {
    ScratchFolder scratch;
    options_.ExtractList = 1;
    EXPECT_EQ(call(fixture("crypt.zip"), folderOf(scratch)), UZ_OK) << recorder.text();
    EXPECT_EQ(recorder.listing.size(), readTree(fs::path(envPath("UNZIP32_FIXTURES")) / "tree").size());
    for (const auto& line : recorder.listing) {
        EXPECT_GE(line.year, 2020) << line.name;
        EXPECT_TRUE(line.month >= 1 && line.month <= 12) << line.name;
        if (line.name == "readme.txt") {
            EXPECT_EQ(line.size, 23);
            EXPECT_EQ(line.encrypted, 1);
        }
    }
    EXPECT_TRUE(recorder.prompts.empty());
    EXPECT_TRUE(readTree(scratch.out()).empty());
}

TEST_F(Unzip32Dll, AsksBeforeOverwritingAndHonoursTheAnswer) {
    // Each answer gets its own scratch folder holding a readme.txt with "mine" that collides with
    // the archive's entry.
    for (int32_t answer : {UZ_OVERWRITE_NO, UZ_OVERWRITE_YES}) {
        ScratchFolder scratch;
        writeFile(scratch.out() / "readme.txt", "mine");
        // The recorder is reset only in SetUp, so the question list is cleared by hand between the
        // two passes.
        recorder.overwriteQuestions.clear();
        recorder.overwriteAnswer = answer;
        // Turning off forced overwrite and turning on prompting is what makes the library call
        // askOverwrite; declining still ends in UZ_OK.
        options_.OverWriteFiles = 0;
        options_.PromptOverwrite = 1;
        EXPECT_EQ(call(fixture("plain.zip"), folderOf(scratch)), UZ_OK) << recorder.text();
        ASSERT_EQ(recorder.overwriteQuestions.size(), 1u);
        // The question carries the folder as passed, trailing backslash included, followed by the
        // entry name.
        EXPECT_EQ(recorder.overwriteQuestions[0], folderOf(scratch) + "readme.txt");
        EXPECT_EQ(readFile(scratch.out() / "readme.txt"), answer == UZ_OVERWRITE_YES ? "Welcome to the course.\n" : "mine");
    }
}

TEST_F(Unzip32Dll, RefusesAHostileNameAndExtractsTheRest) {
    // The archive sits in scratch.path(), beside out, so a name that climbed one level out of out
    // would land exactly where the test looks for evil.txt. The call must report the unsafe name,
    // show it in its output, and still extract good.txt.
    ScratchFolder scratch;
    TestEntry evil, good;
    evil.name = "..\\evil.txt";
    evil.data = "x";
    good.name = "good.txt";
    good.data = "fine";
    writeFile(scratch.path() / "hostile.zip", buildZip({evil, good}).bytes);
    EXPECT_EQ(call((scratch.path() / "hostile.zip").string(), folderOf(scratch)), UZ_ERR_UNSAFE_NAME);
    EXPECT_NE(recorder.text().find("..\\evil.txt"), std::string::npos) << recorder.text();
    EXPECT_FALSE(fs::exists(scratch.path() / "evil.txt"));
    EXPECT_EQ(readFile(scratch.out() / "good.txt"), "fine");
}

TEST_F(Unzip32Dll, RefusesToExtractWithoutAFolder) {
    // No folder would mean the current one: make that a scratch folder and see that it stays empty.
    ScratchFolder scratch;
    // The current folder is saved so it can be restored after pointing it at the scratch output
    // folder.
    wchar_t previous[MAX_PATH] = {};
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.out().wstring().c_str()));
    // Calls go straight to unzip_ here, because call() always sets a folder.
    std::string archive = fixture("plain.zip"), empty;
    options_.ArchivePath = archive.data();
    EntryNameList include{}, exclude{};
    // Both a null pointer and an empty string count as no folder; each must fail with
    // UZ_ERR_BAD_CALL and say why.
    for (char* folder : {static_cast<char*>(nullptr), empty.data()}) {
        // Cleared on each pass so each search sees only that call's message.
        recorder.printed.clear();
        options_.ExtractFolder = folder;
        EXPECT_EQ(unzip_(0, include, 0, exclude, &options_, &callbacks_), UZ_ERR_BAD_CALL);
        EXPECT_NE(recorder.text().find("without an extraction folder"), std::string::npos) << recorder.text();
    }
    // Listing writes nothing, so it needs no folder.
    options_.ExtractList = 1;
    EXPECT_EQ(unzip_(0, include, 0, exclude, &options_, &callbacks_), UZ_OK) << recorder.text();
    EXPECT_FALSE(recorder.listing.empty());
    // Restores the previous folder before checking that nothing landed in the scratch one.
    SetCurrentDirectoryW(previous);
    EXPECT_TRUE(readTree(scratch.out()).empty());
}

// The password room holds 255 bytes and the terminating zero: a password of
// 255 bytes extracts; one of 256 does not fit, so the caller sends none.
struct PasswordLengthCase {
    const char* label;
    size_t length;
    int32_t code;
};

class Unzip32DllPasswordLength : public Unzip32Dll, public ::testing::WithParamInterface<PasswordLengthCase> {};

TEST_P(Unzip32DllPasswordLength, TakesPasswordsUpToTheDocumentedLength) {
    // Builds a password of the case's length by cycling through a to z, e.g. length 28 gives
    // "abcdefghijklmnopqrstuvwxyzab". One entry is encrypted with it, and the prompt is answered
    // with the same text. The room offered must be 256 in both cases, and secret.txt exists only
    // in the case that succeeds.
    std::string password;
    for (size_t i = 0; i < GetParam().length; ++i) password += char('a' + i % 26);
    ScratchFolder scratch;
    TestEntry secret;
    secret.name = "secret.txt";
    secret.data = "the course";
    secret.password = password;
    writeFile(scratch.path() / "long-password.zip", buildZip({secret}).bytes);
    recorder.password = password.c_str();
    EXPECT_EQ(call((scratch.path() / "long-password.zip").string(), folderOf(scratch)), GetParam().code)
        << recorder.text();
    EXPECT_EQ(recorder.passwordRoom, 256);
    EXPECT_EQ(fs::exists(scratch.out() / "secret.txt"), GetParam().code == UZ_OK);
}

INSTANTIATE_TEST_SUITE_P(Cases, Unzip32DllPasswordLength,
                         ::testing::Values(PasswordLengthCase{"Longest", 255, UZ_OK},
                                           PasswordLengthCase{"OneByteTooLong", 256, UZ_ERR_NO_PASSWORD}),
                         [](const auto& info) { return std::string(info.param.label); });

// Names may hold any byte; the texts and names that reach the callbacks hold
// none below 0x20 and no 0x7F (each callback checks its length against the
// C string), and each message is one line.
TEST_F(Unzip32Dll, ShowsControlBytesOfNamesAsQuestionMarks) {
    ScratchFolder scratch;
    std::vector<TestEntry> entries(4);
    // The explicit length keeps the embedded zero; from the literal alone the string would stop
    // after "a".
    entries[0].name = std::string("a\0b.txt", 7);
    // The newline is followed by text shaped like a success message, so an unreplaced newline
    // would print a second, misleading line.
    entries[1].name = "x\nExtracted 2 entries from SESSION1.zip.";
    entries[2].name = "rub\x7fout.txt";
    entries[3].name = "good.txt";
    for (TestEntry& e : entries) e.data = "fine";
    writeFile(scratch.path() / "names.zip", buildZip(entries).bytes);
    // Any refused name makes the whole call report UZ_ERR_UNSAFE_NAME, while good.txt is still
    // written.
    EXPECT_EQ(call((scratch.path() / "names.zip").string(), folderOf(scratch)), UZ_ERR_UNSAFE_NAME);
    const std::string text = recorder.text();
    EXPECT_NE(text.find("Refused the name a?b.txt: it contains"), std::string::npos) << text;
    EXPECT_NE(text.find("Refused the name x?Extracted 2 entries"), std::string::npos) << text;
    auto controlled = [](const std::string& t) {
        return std::any_of(t.begin(), t.end(), [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) == 0x7f; });
    };
    // Every message ends with its own newline, so the last byte of each chunk is dropped before
    // looking for control bytes.
    for (const auto& chunk : recorder.printed) EXPECT_FALSE(controlled(chunk.substr(0, chunk.size() - 1))) << chunk;
    const std::vector<std::string> shown = {"a?b.txt", "x?Extracted 2 entries from SESSION1.zip.", "rub?out.txt",
                                            "good.txt"};
    // confirmEntry gets all four names in archive order, the refused ones included, each with '?'
    // in place of its control byte.
    EXPECT_EQ(recorder.confirmed, shown);
    EXPECT_EQ(readFile(scratch.out() / "good.txt"), "fine");
}

// A failure that escapes everything else (here the caller's own print routine
// throws, once, on the call's first message) still ends with a message and
// result 14, never a crash: what stopped the work, and the archive if the
// call named one.
struct EscapeCase {
    // Names the test instance; fault is thrown from the first print, archive null leaves the call
    // without an archive path, and message is the single chunk expected to be printed.
    const char* label;
    void (*fault)();
    int32_t messageLevel;
    const char* archive;  // null: no archive path
    const char* message;
};

class Unzip32DllEscape : public Unzip32Dll, public ::testing::WithParamInterface<EscapeCase> {};

// The first message the library tries to print throws and is not recorded, so the only chunk left
// is the library's closing message. The result is UZ_ERR_NO_MEMORY in every case here, including
// the one that throws a runtime_error, and MessageLevel 1 does not silence it.
TEST_P(Unzip32DllEscape, AnEscapedFailureStillGivesAMessage) {
    ScratchFolder scratch;
    recorder.throwOnPrint = GetParam().fault;
    options_.MessageLevel = GetParam().messageLevel;
    // "missing.zip" is passed as is, not through fixture(), so the expected message names it
    // exactly as given.
    EXPECT_EQ(call(GetParam().archive, folderOf(scratch)), UZ_ERR_NO_MEMORY);
    const std::vector<std::string> expected = {GetParam().message};
    EXPECT_EQ(recorder.printed, expected);
}

void outOfMemory() { throw std::bad_alloc(); }
void fault() { throw std::runtime_error("the caller's fault"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Unzip32DllEscape,
    ::testing::Values(
        EscapeCase{"OutOfMemory", outOfMemory, 2, "missing.zip",
                   "Out of memory while working on the archive missing.zip; nothing more was done.\n"},
        EscapeCase{"OtherFault", fault, 2, "missing.zip",
                   "An internal fault stopped the work on the archive missing.zip; nothing more was done.\n"},
        EscapeCase{"MessageLevel1", outOfMemory, 1, "missing.zip",
                   "Out of memory while working on the archive missing.zip; nothing more was done.\n"},
        EscapeCase{"NoArchivePath", outOfMemory, 2, nullptr, "Out of memory while working; nothing more was done.\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Unzip32Dll, RefusesACallWithoutOptions) {
    EntryNameList include{}, exclude{};
    // With no options at all, the library still reports through the callbacks and returns
    // UZ_ERR_BAD_CALL.
    EXPECT_EQ(unzip_(0, include, 0, exclude, nullptr, &callbacks_), UZ_ERR_BAD_CALL);
    EXPECT_FALSE(recorder.text().empty());
}

}  // namespace
}  // namespace uztest
