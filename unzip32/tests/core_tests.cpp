// The portable core on archives built byte by byte: names, decryption,
// reading, hostile archives, passwords, overwriting, listing and testing.
#include <gtest/gtest.h>

#include <functional>

#include "entry_names.h"
#include "test_support.h"
#include "unzip32.h"
#include "zip_builder.h"
#include "zip_crypto.h"

namespace uztest {
namespace {

struct Run {
    int code = -1;
    RecordingHost host;
};

int extractBytes(const std::string& bytes, const fs::path& out, RecordingHost& host, uz::Settings settings = launcherSettings()) {
    MemorySource source(bytes);
    auto files = openFolder(out);
    return uz::extractArchive(source, files.get(), host, settings);
}

// ---------------------------------------------------------------- names

struct NameCase {
    const char* name;
    uz::NameProblem problem;
    const char* path;  // expected path when accepted
};

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameTest, AcceptsOrRefuses) {
    std::string path;
    EXPECT_EQ(uz::makeEntryPath(GetParam().name, false, path), GetParam().problem) << GetParam().name;
    if (GetParam().problem == uz::NameProblem::none) {
        EXPECT_EQ(path, GetParam().path);
    }
}

using NP = uz::NameProblem;
INSTANTIATE_TEST_SUITE_P(
    Table, EntryNameTest,
    ::testing::Values(NameCase{"a.txt", NP::none, "a.txt"}, NameCase{"dir/sub/a.txt", NP::none, "dir/sub/a.txt"},
                      NameCase{"dir/", NP::none, "dir"}, NameCase{"dir\\a.txt", NP::none, "dir/a.txt"},
                      NameCase{"\xc3\x9c" "bung/na\xc3\xafve.txt", NP::none, "\xc3\x9c" "bung/na\xc3\xafve.txt"},
                      NameCase{"..hidden", NP::none, "..hidden"}, NameCase{"CONSOLE.txt", NP::none, "CONSOLE.txt"},
                      NameCase{"COM10", NP::none, "COM10"},
                      NameCase{"", NP::empty, ""}, NameCase{"/", NP::empty, ""},
                      NameCase{"/etc/passwd", NP::absolute, ""}, NameCase{"\\windows\\x", NP::absolute, ""},
                      NameCase{"C:/x.txt", NP::driveLetter, ""}, NameCase{"c:x.txt", NP::driveLetter, ""},
                      NameCase{"//server/share/x", NP::uncPath, ""}, NameCase{"\\\\server\\share\\x", NP::uncPath, ""},
                      NameCase{"../evil.txt", NP::parentStep, ""}, NameCase{"a/../../evil.txt", NP::parentStep, ""},
                      NameCase{"a\\..\\..\\evil.txt", NP::parentStep, ""}, NameCase{"a/..", NP::parentStep, ""},
                      NameCase{"./a.txt", NP::currentStep, ""}, NameCase{"a//b.txt", NP::emptyStep, ""},
                      NameCase{"ab:c.txt", NP::forbiddenCharacter, ""}, NameCase{"a?.txt", NP::forbiddenCharacter, ""},
                      NameCase{"a*.txt", NP::forbiddenCharacter, ""}, NameCase{"a|b", NP::forbiddenCharacter, ""},
                      NameCase{"a<b>", NP::forbiddenCharacter, ""}, NameCase{"a\"b", NP::forbiddenCharacter, ""},
                      NameCase{"tab\there", NP::forbiddenCharacter, ""},
                      NameCase{"trail.", NP::trailingDotOrSpace, ""}, NameCase{"trail ", NP::trailingDotOrSpace, ""},
                      NameCase{"dir./a.txt", NP::trailingDotOrSpace, ""}, NameCase{"CON", NP::reservedName, ""},
                      NameCase{"nul.txt", NP::reservedName, ""}, NameCase{"dir/Aux", NP::reservedName, ""},
                      NameCase{"com1.tar.gz", NP::reservedName, ""}, NameCase{"LPT9", NP::reservedName, ""},
                      NameCase{"CON .txt", NP::reservedName, ""}, NameCase{"COM\xc2\xb9", NP::reservedName, ""},
                      NameCase{"conin$", NP::reservedName, ""}, NameCase{"bad\xff" "utf8", NP::badUtf8, ""},
                      NameCase{"\xed\xa0\x80surrogate", NP::badUtf8, ""}));

TEST(EntryNames, RefusesAComponentLongerThanWindowsAllows) {
    std::string path;
    EXPECT_EQ(uz::makeEntryPath(std::string(255, 'a'), false, path), NP::none);
    EXPECT_EQ(uz::makeEntryPath(std::string(256, 'a'), false, path), NP::tooLong);
}

TEST(EntryNames, DecodesCodePage437) {
    EXPECT_EQ(uz::cp437ToUtf8("\x81" "ber \x9c"), "\xc3\xbc" "ber \xc2\xa3");
    EXPECT_EQ(uz::cp437ToUtf8("plain"), "plain");
}

TEST(EntryNames, WildcardsMatchWholeNames) {
    EXPECT_TRUE(uz::wildcardMatch("*.txt", "dir/a.txt", true));
    EXPECT_FALSE(uz::wildcardMatch("*.txt", "a.TXT", true));
    EXPECT_TRUE(uz::wildcardMatch("*.txt", "a.TXT", false));
    EXPECT_TRUE(uz::wildcardMatch("a?c", "abc", true));
    EXPECT_FALSE(uz::wildcardMatch("a?c", "abbc", true));
}

// ---------------------------------------------------------------- decryption

TEST(Decryption, LockStepEqualsOneStreamAtATime) {
    const size_t lengths[] = {0, 1, 5, 4096, 70000, 3, 100000};
    std::vector<std::string> plain, lockStep, single;
    std::vector<uz::ZipKeys> keysA, keysB;
    std::mt19937 random(7);
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string data(lengths[i], '\0');
        for (char& c : data) c = char(random());
        plain.push_back(data);
        keysA.emplace_back("pw" + std::to_string(i));
        keysB.emplace_back("pw" + std::to_string(i));
    }
    lockStep = plain;
    single = plain;
    std::vector<uz::DecryptJob> jobs;
    for (size_t i = 0; i < plain.size(); ++i)
        jobs.push_back({&keysA[i], reinterpret_cast<uint8_t*>(lockStep[i].data()), lockStep[i].size()});
    uz::decryptStreams(jobs.data(), jobs.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        keysB[i].decrypt(reinterpret_cast<uint8_t*>(single[i].data()), single[i].size());
        EXPECT_EQ(lockStep[i], single[i]) << "stream " << i;
        EXPECT_EQ(keysA[i].k2, keysB[i].k2);
    }
}

TEST(Decryption, EncryptThenDecryptRestoresThePlainText) {
    std::string data = "The quick brown fox jumps over the lazy dog";
    uz::ZipKeys encrypt("morvekaln"), decrypt("morvekaln");
    std::string sealed = data;
    encrypt.encrypt(reinterpret_cast<uint8_t*>(sealed.data()), sealed.size());
    EXPECT_NE(sealed, data);
    decrypt.decrypt(reinterpret_cast<uint8_t*>(sealed.data()), sealed.size());
    EXPECT_EQ(sealed, data);
}

// ---------------------------------------------------------------- round trips

std::string sampleData(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    // Half text-like, half noise: both inflate paths and several chunks.
    for (size_t i = 0; i < size; ++i) data[i] = (i / 4096) % 2 ? char(random()) : char('a' + (random() % 7));
    return data;
}

struct LayoutCase {
    const char* label;
    std::function<void(TestEntry&)> shape;
};

class RoundTripTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RoundTripTest, ExtractsEveryByte) {
    std::vector<TestEntry> entries(4);
    entries[0].name = "top.txt";
    entries[0].data = "hello\n";
    entries[1].name = "dir/sub/big.bin";
    entries[1].data = sampleData(700000, 1);
    entries[2].name = "dir/empty.txt";
    entries[2].data = "";
    entries[3].name = "dir/sub/third.bin";
    entries[3].data = sampleData(300001, 2);
    for (TestEntry& e : entries) GetParam().shape(e);
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = {"morvekaln"};
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host), UZ_OK) << host.allText();
    std::map<std::string, std::string> expected = {{"dir/", ""},
                                                   {"dir/sub/", ""},
                                                   {"top.txt", entries[0].data},
                                                   {"dir/sub/big.bin", entries[1].data},
                                                   {"dir/empty.txt", ""},
                                                   {"dir/sub/third.bin", entries[3].data}};
    EXPECT_EQ(readTree(scratch.out()), expected);
    EXPECT_EQ(host.confirmed.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTripTest,
    ::testing::Values(LayoutCase{"Stored", [](TestEntry& e) { e.method = 0; }},
                      LayoutCase{"Deflated", [](TestEntry& e) { e.method = 8; }},
                      LayoutCase{"DataDescriptor", [](TestEntry& e) { e.descriptor = true; }},
                      LayoutCase{"Zip64Extra", [](TestEntry& e) { e.zip64 = true; }},
                      LayoutCase{"EncryptedStored", [](TestEntry& e) { e.method = 0, e.password = "morvekaln"; }},
                      LayoutCase{"EncryptedDeflated", [](TestEntry& e) { e.password = "morvekaln"; }},
                      LayoutCase{"EncryptedDescriptor",
                                 [](TestEntry& e) { e.password = "morvekaln", e.descriptor = true; }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RoundTrip, Zip64EndRecordAndNamesInBothEncodings) {
    std::vector<TestEntry> entries(3);
    entries[0].name = "\x81" "bung.txt";  // code page 437: "Übung" with u-umlaut
    entries[0].data = "cp437";
    entries[1].name = "\xe6\x97\xa5\xe6\x9c\xac.txt";  // UTF-8
    entries[1].utf8 = true;
    entries[1].data = "utf8";
    entries[2].name = "folder/";
    entries[2].method = 0;
    ArchiveOptions options;
    options.zip64End = true;
    ScratchFolder scratch;
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip(entries, options).bytes, scratch.out(), host), UZ_OK) << host.allText();
    std::map<std::string, std::string> expected = {
        {"\xc3\xbc" "bung.txt", "cp437"}, {"\xe6\x97\xa5\xe6\x9c\xac.txt", "utf8"}, {"folder/", ""}};
    EXPECT_EQ(readTree(scratch.out()), expected);
}

TEST(RoundTrip, AnArchiveWithNoEntriesSucceeds) {
    ScratchFolder scratch;
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip({}).bytes, scratch.out(), host), UZ_OK);
    EXPECT_TRUE(readTree(scratch.out()).empty());
}

TEST(RoundTrip, WorkerThreadsGiveTheSameFilesAsNone) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 40; ++i) {
        TestEntry e;
        e.name = "f" + std::to_string(i) + ".bin";
        e.data = sampleData(size_t(i) * 9000 + 1, unsigned(i));
        e.password = i % 3 ? "morvekaln" : "";
        e.method = i % 2 ? 8 : 0;
        entries.push_back(e);
    }
    entries[17].crc = 0x1234;  // one damaged entry in the middle
    const std::string bytes = buildZip(entries).bytes;
    std::map<std::string, std::string> trees[2];
    for (int threads : {0, 4}) {
        ScratchFolder scratch;
        RecordingHost host;
        host.passwordAnswers = {"morvekaln"};
        uz::Settings settings = launcherSettings();
        settings.threads = threads;
        EXPECT_NE(extractBytes(bytes, scratch.out(), host, settings), UZ_OK);
        EXPECT_EQ(host.passwordPrompts.size(), 1u);
        trees[threads ? 1 : 0] = readTree(scratch.out());
    }
    EXPECT_EQ(trees[0], trees[1]);
    EXPECT_EQ(trees[0].size(), 39u);
    EXPECT_EQ(trees[0].count("f17.bin"), 0u);
}

// ---------------------------------------------------------------- hostile archives

// Archives that must give a message and a code, write nothing outside the
// folder and leave no file under a failing entry's name.
struct HostileCase {
    const char* label;
    std::function<std::string()> build;
    int code;
    bool goodEntrySurvives;  // "good.txt" is extracted beside the failing entry
};

TestEntry goodEntry() {
    TestEntry e;
    e.name = "good.txt";
    e.data = "fine";
    return e;
}

std::string withBad(std::function<void(TestEntry&)> spoil, bool goodFirst = true) {
    TestEntry bad;
    bad.name = "bad.txt";
    bad.data = sampleData(12000, 9);
    spoil(bad);
    std::vector<TestEntry> entries = goodFirst ? std::vector<TestEntry>{goodEntry(), bad}
                                               : std::vector<TestEntry>{bad, goodEntry()};
    return buildZip(entries).bytes;
}

std::string basicArchive(const ArchiveOptions& options = {}) {
    TestEntry other = goodEntry();
    other.name = "bad.txt";
    return buildZip({goodEntry(), other}, options).bytes;
}

std::string randomBytes(size_t size) {
    std::mt19937 random(3);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

std::string overlappingArchive() {
    TestEntry a = goodEntry(), b = goodEntry();
    b.name = "bad.txt";
    b.localOffset = 0;  // both directory records point at one local header
    return buildZip({a, b}).bytes;
}

std::string namedBad(const std::string& name, bool utf8 = false) {
    return withBad([&](TestEntry& e) { e.name = name, e.utf8 = utf8; });
}

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, GivesAMessageAndLosesNothing) {
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = {"morvekaln"};
    const int code = extractBytes(GetParam().build(), scratch.out(), host);
    EXPECT_EQ(code, GetParam().code) << host.allText();
    EXPECT_FALSE(host.allText().empty());
    EXPECT_LT(host.allText().size(), 1000u);
    // Nothing beside the extraction folder, nothing temporary inside it.
    std::map<std::string, std::string> around = readTree(scratch.path());
    for (const auto& [path, content] : around) {
        EXPECT_EQ(path.rfind("out/", 0), 0u) << "written outside: " << path;
        EXPECT_EQ(path.find(".part"), std::string::npos) << "left behind: " << path;
        EXPECT_EQ(path.find("bad"), std::string::npos) << "failing entry written: " << path;
        EXPECT_EQ(path.find("evil"), std::string::npos) << "refused entry written: " << path;
    }
    EXPECT_EQ(around.count("out/good.txt"), GetParam().goodEntrySurvives ? 1u : 0u);
}

std::vector<HostileCase> hostileCases() {
    return {
        HostileCase{"EmptyFile", [] { return std::string(); }, UZ_ERR_NOT_ZIP, false},
        HostileCase{"NotZip", [] { return randomBytes(5000); }, UZ_ERR_NOT_ZIP, false},
        HostileCase{"TruncatedBeforeEnd", [] { std::string b = basicArchive(); return b.substr(0, b.size() - 10); },
                    UZ_ERR_NOT_ZIP, false},
        HostileCase{"TruncatedToHalf", [] { std::string b = basicArchive(); return b.substr(0, b.size() / 2); },
                    UZ_ERR_NOT_ZIP, false},
        HostileCase{"DirectoryPastEnd", [] { ArchiveOptions o; o.directoryOffset = 1u << 30; return basicArchive(o); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"DirectorySizeLies", [] { ArchiveOptions o; o.directorySize = 0xfffff; return basicArchive(o); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"CountTooHigh", [] { ArchiveOptions o; o.entryCount = 3; return basicArchive(o); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"CountHuge", [] { ArchiveOptions o; o.entryCount = 60000; return basicArchive(o); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"CountTooLow", [] { ArchiveOptions o; o.entryCount = 1; return basicArchive(o); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"Zip64CountHuge", [] { ArchiveOptions o; o.zip64End = true; o.entryCount = uint64_t(1) << 60; return basicArchive(o); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"MultiDisk", [] { ArchiveOptions o; o.diskNumber = 2; return basicArchive(o); },
                    UZ_ERR_MULTI_DISK, false},
        HostileCase{"OverlappingEntries", overlappingArchive, UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"OffsetPastEnd", [] { return withBad([](TestEntry& e) { e.localOffset = 1u << 31; }); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"CompressedSizeHuge",
                    [] { return withBad([](TestEntry& e) { e.declaredCompressedSize = 0xfffffff0u; }); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"Zip64SizesHuge",
                    [] { return withBad([](TestEntry& e) { e.zip64 = true, e.declaredCompressedSize = uint64_t(1) << 62; }); },
                    UZ_ERR_DAMAGED_ARCHIVE, false},
        HostileCase{"CrcMismatch", [] { return withBad([](TestEntry& e) { e.crc = 0xdeadbeef; }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"CrcMismatchStored", [] { return withBad([](TestEntry& e) { e.method = 0, e.crc = 1; }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"TruncatedDeflate",
                    [] { return withBad([](TestEntry& e) { std::string full = rawDeflate(e.data); e.payload = full.substr(0, full.size() / 2); }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"GarbageDeflate", [] { return withBad([](TestEntry& e) { e.payload = randomBytes(3000); }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"MoreOutputThanDeclared", [] { return withBad([](TestEntry& e) { e.declaredSize = 1000; }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"HugeDeclaredSize", [] { return withBad([](TestEntry& e) { e.declaredSize = 0xfffffff0u; }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"StoredSizesDisagree",
                    [] { return withBad([](TestEntry& e) { e.method = 0, e.declaredSize = 5; }); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"BadLocalHeader",
                    [] { std::string b = withBad([](TestEntry&) {}, false); b[0] = 'X'; return b; },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"Lzma", [] { return withBad([](TestEntry& e) { e.method = 14; }); }, UZ_ERR_UNSUPPORTED, true},
        HostileCase{"Bzip2", [] { return withBad([](TestEntry& e) { e.method = 12; }); }, UZ_ERR_UNSUPPORTED, true},
        HostileCase{"Aes", [] { return withBad([](TestEntry& e) { e.method = 99, e.extraFlags = 1; }); },
                    UZ_ERR_UNSUPPORTED, true},
        HostileCase{"StrongEncryption", [] { return withBad([](TestEntry& e) { e.extraFlags = 1 | (1 << 6); }); },
                    UZ_ERR_UNSUPPORTED, true},
        HostileCase{"ParentStep", [] { return namedBad("../evil.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"DeepParentStep", [] { return namedBad("a/../../evil.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"BackslashParentStep", [] { return namedBad("..\\evil.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"Absolute", [] { return namedBad("/tmp/evil.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"DriveLetter", [] { return namedBad("C:\\evil.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"Unc", [] { return namedBad("\\\\server\\share\\evil.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"ReservedDevice", [] { return namedBad("NUL.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"TrailingDot", [] { return namedBad("evil."); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"TrailingSpace", [] { return namedBad("evil "); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"ForbiddenCharacter", [] { return namedBad("evil?.txt"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"StreamName", [] { return namedBad("good.txt:evil"); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"BadUtf8", [] { return namedBad("evil\xc3", true); }, UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"UnixLink",
                    [] { return withBad([](TestEntry& e) { e.versionMadeBy = 0x031e, e.externalAttributes = 0120777u << 16, e.data = "/etc/passwd", e.method = 0; }); },
                    UZ_ERR_UNSAFE_NAME, true},
        HostileCase{"WindowsReparsePoint",
                    [] { return withBad([](TestEntry& e) { e.versionMadeBy = 0x0014, e.externalAttributes = 0x400; }); },
                    UZ_ERR_UNSAFE_NAME, true}};
}

INSTANTIATE_TEST_SUITE_P(Table, HostileArchiveTest, ::testing::ValuesIn(hostileCases()),
    [](const auto& info) { return std::string(info.param.label); });

// With UNZIP32_WRITE_CORPUS set, writes every hostile case and a few sound
// archives as the fuzzer's regression corpus (unzip32/fuzz/corpus).
TEST(HostileArchive, DISABLED_WritesTheFuzzCorpus) {
    const char* folder = std::getenv("UNZIP32_WRITE_CORPUS");
    if (!folder) GTEST_SKIP() << "UNZIP32_WRITE_CORPUS is not set";
    for (const HostileCase& c : hostileCases())
        writeFile(fs::path(folder) / (std::string("hostile-") + c.label + ".zip"), c.build());
    std::vector<TestEntry> sound(3);
    sound[0].name = "dir/";
    sound[0].method = 0;
    sound[1].name = "dir/a.txt";
    sound[1].data = "hello hello hello";
    sound[1].password = "pw";
    sound[2].name = "b.bin";
    sound[2].data = sampleData(3000, 4);
    sound[2].descriptor = true;
    writeFile(fs::path(folder) / "sound-mixed.zip", buildZip(sound).bytes);
    for (TestEntry& e : sound) e.zip64 = true;
    ArchiveOptions zip64;
    zip64.zip64End = true;
    writeFile(fs::path(folder) / "sound-zip64.zip", buildZip(sound, zip64).bytes);
}

TEST(HostileArchive, ManyFailuresKeepTheMessageShort) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 500; ++i) {
        TestEntry e;
        e.name = "../evil" + std::to_string(i) + std::string(200, 'x');
        e.data = "x";
        entries.push_back(e);
    }
    ScratchFolder scratch;
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host), UZ_ERR_UNSAFE_NAME);
    EXPECT_LT(host.allText().size(), 2500u);
    EXPECT_NE(host.allText().find("500 of 500"), std::string::npos) << host.allText();
    for (const std::string& chunk : host.printed) EXPECT_NE(chunk.front(), '\n');
}

TEST(HostileArchive, TheFirstKindOfFailureGivesTheCode) {
    std::vector<TestEntry> entries(3, goodEntry());
    entries[0].name = "../evil.txt";
    entries[1].name = "bad.txt";
    entries[1].crc = 7;
    entries[2].name = "good.txt";
    ScratchFolder scratch;
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host), UZ_ERR_UNSAFE_NAME);
    EXPECT_EQ(readTree(scratch.out()).count("good.txt"), 1u);
}

// ---------------------------------------------------------------- passwords

std::string encryptedArchive(int count, const std::string& password = "morvekaln") {
    std::vector<TestEntry> entries;
    for (int i = 0; i < count; ++i) {
        TestEntry e;
        e.name = "secret" + std::to_string(i) + ".txt";
        e.data = "content " + std::to_string(i);
        e.password = password;
        entries.push_back(e);
    }
    entries.push_back(goodEntry());
    return buildZip(entries).bytes;
}

struct PasswordCase {
    const char* label;
    std::deque<std::optional<std::string>> answers;
    int code;
    size_t requests;
    size_t secretsWritten;
};

class PasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordTest, AsksAtMostOnceMoreAndNeverLoops) {
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = GetParam().answers;
    EXPECT_EQ(extractBytes(encryptedArchive(3), scratch.out(), host), GetParam().code) << host.allText();
    EXPECT_EQ(host.passwordPrompts.size(), GetParam().requests);
    auto tree = readTree(scratch.out());
    EXPECT_EQ(tree.size(), GetParam().secretsWritten + 1) << "good.txt is always written";
    if (GetParam().secretsWritten == 3) {
        EXPECT_EQ(tree["secret2.txt"], "content 2");
    }
    if (GetParam().code != UZ_OK) {
        EXPECT_NE(host.allText().find("secret0.txt"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordTest,
    ::testing::Values(PasswordCase{"Right", {"morvekaln"}, UZ_OK, 1, 3},
                      PasswordCase{"WrongThenRight", {"wrong", "morvekaln"}, UZ_OK, 2, 3},
                      PasswordCase{"AlwaysTheSameWrong", {"wrong"}, UZ_ERR_BAD_PASSWORD, 2, 0},
                      PasswordCase{"DifferentWrongEachTime", {"w1", "w2", "w3", "w4", "w5", "w6"}, UZ_ERR_BAD_PASSWORD, 4, 0},
                      PasswordCase{"Declined", {}, UZ_ERR_NO_PASSWORD, 1, 0},
                      PasswordCase{"WrongThenDeclined", {"wrong", std::nullopt}, UZ_ERR_BAD_PASSWORD, 2, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Password, EveryEntryIsCheckedAndOnlyTheStrangerIsSkipped) {
    std::vector<TestEntry> entries(3);
    for (int i = 0; i < 3; ++i) {
        entries[i].name = "s" + std::to_string(i) + ".txt";
        entries[i].data = "data" + std::to_string(i);
        entries[i].password = i == 1 ? "other" : "morvekaln";
    }
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = {"morvekaln"};
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host), UZ_ERR_BAD_PASSWORD);
    // s1 got one more request, answered with the same password, then was skipped.
    EXPECT_EQ(host.passwordPrompts.size(), 2u);
    auto tree = readTree(scratch.out());
    EXPECT_EQ(tree.count("s0.txt") + tree.count("s2.txt"), 2u);
    EXPECT_EQ(tree.count("s1.txt"), 0u);
}

// ---------------------------------------------------------------- overwriting

struct OverwriteCase {
    const char* label;
    bool overwrite, prompt;
    uz::OverwriteAnswer answer;
    size_t questions;
    bool replaced;
    int code;
};

class OverwriteTest : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteTest, HonoursTheOptionsAndTheAnswer) {
    ScratchFolder scratch;
    writeFile(scratch.out() / "a.txt", "old a");
    writeFile(scratch.out() / "b.txt", "old b");
    TestEntry a = goodEntry(), b = goodEntry(), c = goodEntry();
    a.name = "a.txt", b.name = "b.txt", c.name = "c.txt";
    RecordingHost host;
    host.overwriteAnswer = GetParam().answer;
    uz::Settings settings = launcherSettings();
    settings.overwrite = GetParam().overwrite;
    settings.promptOverwrite = GetParam().prompt;
    EXPECT_EQ(extractBytes(buildZip({a, b, c}).bytes, scratch.out(), host, settings), GetParam().code);
    EXPECT_EQ(host.overwriteQuestions.size(), GetParam().questions);
    auto tree = readTree(scratch.out());
    EXPECT_EQ(tree["a.txt"], GetParam().replaced ? "fine" : "old a");
    EXPECT_EQ(tree["b.txt"], GetParam().replaced ? "fine" : "old b");
    EXPECT_EQ(tree["c.txt"], "fine") << "a new file is always written";
}

using OA = uz::OverwriteAnswer;
INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteTest,
    ::testing::Values(OverwriteCase{"Overwrite", true, false, OA::no, 0, true, UZ_OK},
                      OverwriteCase{"OverwriteWinsOverPrompt", true, true, OA::no, 0, true, UZ_OK},
                      OverwriteCase{"NeitherLeavesFiles", false, false, OA::yes, 0, false, UZ_OK},
                      OverwriteCase{"PromptYes", false, true, OA::yes, 2, true, UZ_OK},
                      OverwriteCase{"PromptNo", false, true, OA::no, 2, false, UZ_OK},
                      OverwriteCase{"PromptCancelStopsAsking", false, true, OA::cancel, 1, false, UZ_ERR_CANCELLED}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- modes

TEST(Modes, ListingGivesOneLinePerEntryAndWritesNothing) {
    TestEntry a = goodEntry(), b = goodEntry();
    b.name = "dir/secret.bin";
    b.data = std::string(1000, 'z');
    b.password = "pw";
    b.dosDate = uint16_t((45 << 9) | (3 << 5) | 14);  // 2025-03-14
    b.dosTime = uint16_t((15 << 11) | (9 << 5));      // 15:09
    ScratchFolder scratch;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.listOnly = true;
    EXPECT_EQ(extractBytes(buildZip({a, b}).bytes, scratch.out(), host, settings), UZ_OK);
    ASSERT_EQ(host.listing.size(), 2u);
    const uz::ListingLine& line = host.listing[1];
    EXPECT_EQ(line.name, "dir/secret.bin");
    EXPECT_EQ(line.size, 1000u);
    EXPECT_EQ(std::tie(line.year, line.month, line.day, line.hour, line.minute), std::make_tuple(2025, 3, 14, 15, 9));
    EXPECT_TRUE(line.encrypted);
    EXPECT_EQ(line.method, "Deflated");
    EXPECT_GT(line.ratioPercent, 90);
    EXPECT_EQ(host.confirmed.size(), 2u);
    EXPECT_TRUE(host.passwordPrompts.empty());
    EXPECT_TRUE(readTree(scratch.out()).empty());
}

TEST(Modes, TestingChecksEveryEntryAndWritesNothing) {
    for (bool damaged : {false, true}) {
        ScratchFolder scratch;
        RecordingHost host;
        host.passwordAnswers = {"morvekaln"};
        uz::Settings settings = launcherSettings();
        settings.testOnly = true;
        std::string bytes = damaged ? withBad([](TestEntry& e) { e.crc = 5; }) : encryptedArchive(2);
        EXPECT_EQ(extractBytes(bytes, scratch.out(), host, settings), damaged ? UZ_ERR_DAMAGED_ENTRY : UZ_OK);
        EXPECT_TRUE(readTree(scratch.out()).empty());
    }
}

TEST(Modes, WithoutFoldersEveryFileLandsInTheExtractionFolder) {
    TestEntry a = goodEntry(), b = goodEntry(), folder;
    a.name = "x/y/a.txt", b.name = "z/b.txt", folder.name = "x/", folder.method = 0;
    ScratchFolder scratch;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.honorDirectories = false;
    EXPECT_EQ(extractBytes(buildZip({folder, a, b}).bytes, scratch.out(), host, settings), UZ_OK);
    std::map<std::string, std::string> expected = {{"a.txt", "fine"}, {"b.txt", "fine"}};
    EXPECT_EQ(readTree(scratch.out()), expected);
}

TEST(Modes, IncludeAndExcludeListsSelectEntries) {
    TestEntry a = goodEntry(), b = goodEntry(), c = goodEntry();
    a.name = "a.txt", b.name = "b.dat", c.name = "c.txt";
    ScratchFolder scratch;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.include = {"*.txt"};
    settings.exclude = {"c*"};
    EXPECT_EQ(extractBytes(buildZip({a, b, c}).bytes, scratch.out(), host, settings), UZ_OK);
    std::map<std::string, std::string> expected = {{"a.txt", "fine"}};
    EXPECT_EQ(readTree(scratch.out()), expected);
    EXPECT_EQ(host.confirmed, std::vector<std::string>{"a.txt"});
}

TEST(Modes, MessageLevelsSayLittleOnSuccess) {
    for (int level : {0, 1, 2}) {
        ScratchFolder scratch;
        RecordingHost host;
        uz::Settings settings = launcherSettings();
        settings.messageLevel = level;
        EXPECT_EQ(extractBytes(basicArchive(), scratch.out(), host, settings), UZ_OK);
        EXPECT_EQ(host.printed.size(), level >= 2 ? 1u : 0u) << host.allText();
    }
    ScratchFolder scratch;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.verbose = 1;
    EXPECT_EQ(extractBytes(basicArchive(), scratch.out(), host, settings), UZ_OK);
    EXPECT_EQ(host.printed.size(), 3u) << host.allText();
}

TEST(Modes, AFileInTheWayOfAFolderIsAWriteFailure) {
    ScratchFolder scratch;
    writeFile(scratch.out() / "dir", "a file");
    TestEntry a = goodEntry();
    a.name = "dir/a.txt";
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip({a, goodEntry()}).bytes, scratch.out(), host), UZ_ERR_WRITE);
    EXPECT_EQ(readFile(scratch.out() / "dir"), "a file");
    EXPECT_EQ(readFile(scratch.out() / "good.txt"), "fine");
}

}  // namespace
}  // namespace uztest
