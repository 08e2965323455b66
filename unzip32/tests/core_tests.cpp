// The portable core on archives built byte by byte: names, decryption,
// reading, hostile archives, passwords, overwriting, listing and testing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>

#include "entry_names.h"
#include "name_hash.h"
#include "test_support.h"
#include "unzip32.h"
#include "zip_builder.h"
#include "zip_crypto.h"

// Every allocation of this program passes here, so that a test can make one
// of them, on its own thread, fail as memory that ran out.
namespace {
// Counts down the allocations this thread may still make. A value of -1 disarms it, 0 makes the
// next allocation fail, and n lets n allocations pass before one fails. Being thread_local, it
// leaves workers started by the library free to allocate while the calling thread is armed.
thread_local long allocationsUntilFailure = -1;  // -1: none fails
// Set when the armed failure fires, so a loop can tell a run that met its failure from one that
// finished before it.
thread_local bool allocationFailed = false;
}  // namespace

// Replaces the global allocator. An armed count of 0 throws bad_alloc once and disarms itself;
// otherwise the count drops by one and the block comes from malloc. A zero-byte request asks
// malloc for one byte, since operator new must return a distinct non-null pointer. For example,
// with the count at 2, two allocations succeed and the third throws.
void* operator new(std::size_t size) {
    if (allocationsUntilFailure == 0) {
        allocationsUntilFailure = -1;
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (allocationsUntilFailure > 0) --allocationsUntilFailure;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
// Pairs with the malloc above. The sized form is replaced as well, so sized deletes also end in
// free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace uztest {
namespace {

// While it lives, the allocation `skipped` allocations from now on this
// thread fails (once); failed() tells whether it came.
class FailingAllocation {
public:
    // Clears the flag before arming, so failed() reports only this object's failure.
    explicit FailingAllocation(long skipped) {
        allocationFailed = false;
        allocationsUntilFailure = skipped;
    }
    // Disarms even when the failure was never reached, so code after the scope allocates normally.
    ~FailingAllocation() { allocationsUntilFailure = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    bool failed() const { return allocationFailed; }
};

struct Run {
    int code = -1;
    RecordingHost host;
};

// Runs one extraction of the given bytes from memory into a real folder, using launcherSettings
// unless the caller passes other settings.
int extractBytes(const std::string& bytes, const fs::path& out, RecordingHost& host, uz::Settings settings = launcherSettings()) {
    MemorySource source(bytes);
    auto files = openFolder(out);
    return uz::extractArchive(source, files.get(), host, settings);
}

// The platform's real folder, watched: it counts the folders asked for, notes
// when two outputs for one file are open at once and the order of commits, and
// can make the writes of one file throw.
class WatchedFolder final : public uz::FileSystem {
public:
    // Forwards every call to the real folder, so files land on disk just as in an ordinary run.
    explicit WatchedFolder(const fs::path& root) : real_(openFolder(root)) {}

    // Compared with the entry path passed to createFile, e.g. boom.bin.
    std::string throwingFile;             // writes to this path call `thrower`
    std::function<void()> thrower;
    // Run before the real call, so a throw from either hook leaves the real folder untouched.
    std::function<void()> onProbe, onMakeFolder;  // called on the calling thread, when set
    // Atomic because makeFolder may be called from more than one thread. It counts every request,
    // including those that fail.
    std::atomic<size_t> folderRequests{0};

    // Both accessors copy under the mutex, because outputs created and destroyed on workers change
    // the same state.
    bool overlapped() {
        std::lock_guard lock(mutex_);
        return overlapped_;
    }
    std::vector<std::string> committed() {
        std::lock_guard lock(mutex_);
        return committed_;
    }

    uz::PathKind probe(const std::string& path) override {
        if (onProbe) onProbe();
        return real_->probe(path);
    }
    std::string nameKey(const std::string& path) override { return real_->nameKey(path); }
    uz::IoError makeFolder(const std::string& path) override {
        if (onMakeFolder) onMakeFolder();
        ++folderRequests;
        return real_->makeFolder(path);
    }
    uz::IoError setFolderTime(const std::string& path, const uz::EntryTime& time) override {
        return real_->setFolderTime(path, time);
    }
    // Watches only outputs that the real folder actually made. Each output's nameKey goes into
    // open_; if an output with that key is still alive, the insert fails and overlapped_ stays
    // true for the rest of the run. For example, Same.Bin and sAME.bIN share a key on Windows.
    uz::IoError createFile(const std::string& path, std::unique_ptr<uz::OutputFile>& file) override {
        std::unique_ptr<uz::OutputFile> inner;
        uz::IoError error = real_->createFile(path, inner);
        if (error) return error;
        const std::string key = real_->nameKey(path);
        {
            std::lock_guard lock(mutex_);
            if (!open_.insert(key).second) overlapped_ = true;
        }
        file = std::make_unique<WatchedFile>(*this, std::move(inner), path, key);
        return {};
    }

private:
    // Wraps one real output and reports to its folder, which must outlive it.
    class WatchedFile final : public uz::OutputFile {
    public:
        WatchedFile(WatchedFolder& folder, std::unique_ptr<uz::OutputFile> inner, std::string path, std::string key)
            : folder_(folder), inner_(std::move(inner)), path_(std::move(path)), key_(std::move(key)) {}
        // Resets the real output first, which closes it and removes an uncommitted temporary,
        // before its key leaves open_. That way another output for the same name never looks free
        // while this one still holds the file.
        ~WatchedFile() override {
            inner_.reset();
            std::lock_guard lock(folder_.mutex_);
            folder_.open_.erase(key_);
        }
        // A planned fault fires before any byte of this call reaches the real file.
        uz::IoError write(const void* data, size_t length) override {
            if (path_ == folder_.throwingFile) folder_.thrower();
            return inner_->write(data, length);
        }
        // Records the path only when the real commit succeeded, in commit order. The mutex orders
        // commits that come from different workers.
        uz::IoError commit(const uz::EntryTime& time) override {
            uz::IoError error = inner_->commit(time);
            std::lock_guard lock(folder_.mutex_);
            if (!error) folder_.committed_.push_back(path_);
            return error;
        }

    private:
        WatchedFolder& folder_;
        std::unique_ptr<uz::OutputFile> inner_;
        std::string path_, key_;
    };

    std::unique_ptr<uz::FileSystem> real_;
    std::mutex mutex_;
    // Keys of the outputs that have been made and not yet destroyed.
    std::set<std::string> open_;
    bool overlapped_ = false;
    std::vector<std::string> committed_;
};

// Like extractBytes, but writes through a FileSystem the test holds, such as a WatchedFolder.
int extractInto(const std::string& bytes, uz::FileSystem& files, RecordingHost& host,
                uz::Settings settings = launcherSettings()) {
    MemorySource source(bytes);
    return uz::extractArchive(source, &files, host, settings);
}

// Files only, without the folders.
std::map<std::string, std::string> filesOf(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto& [path, content] : readTree(root))
        if (path.back() != '/') files[path] = content;
    return files;
}

// ---------------------------------------------------------------- names

struct NameCase {
    const char* name;
    uz::NameProblem problem;
    const char* path;  // expected path when accepted
};

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

// The second argument of makeEntryPath is false in every case. The path that was made is compared
// only when the name is accepted.
TEST_P(EntryNameTest, AcceptsOrRefuses) {
    std::string path;
    EXPECT_EQ(uz::makeEntryPath(GetParam().name, false, path), GetParam().problem) << GetParam().name;
    if (GetParam().problem == uz::NameProblem::none) {
        EXPECT_EQ(path, GetParam().path);
    }
}

using NP = uz::NameProblem;
// The table expects backslashes to turn into '/' and a trailing '/' to be dropped (dir/ gives
// dir). Names that merely start with a device name (CONSOLE.txt, COM10) or with two dots
// (..hidden) pass. A device name itself is refused as reservedName, with or without an extension
// and even with a space before the dot.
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
                      NameCase{"conin$", NP::reservedName, ""}, NameCase{"PRN", NP::reservedName, ""},
                      NameCase{"CONOUT$", NP::reservedName, ""}, NameCase{"bad\xff" "utf8", NP::badUtf8, ""},
                      NameCase{"\xed\xa0\x80surrogate", NP::badUtf8, ""}));

// A component of 255 bytes is the longest accepted; 256 bytes gives tooLong.
TEST(EntryNames, RefusesAComponentLongerThanWindowsAllows) {
    std::string path;
    EXPECT_EQ(uz::makeEntryPath(std::string(255, 'a'), false, path), NP::none);
    EXPECT_EQ(uz::makeEntryPath(std::string(256, 'a'), false, path), NP::tooLong);
}

// Bytes above 0x7F become multi-byte UTF-8 sequences, while plain ASCII comes back unchanged.
TEST(EntryNames, DecodesCodePage437) {
    EXPECT_EQ(uz::cp437ToUtf8("\x81" "ber \x9c"), "\xc3\xbc" "ber \xc2\xa3");
    EXPECT_EQ(uz::cp437ToUtf8("plain"), "plain");
}

// With the third argument true the match is case-sensitive. '*' also crosses '/', so *.txt matches
// dir/a.txt, and '?' stands for exactly one character, so a?c rejects abbc.
TEST(EntryNames, WildcardsMatchWholeNames) {
    EXPECT_TRUE(uz::wildcardMatch("*.txt", "dir/a.txt", true));
    EXPECT_FALSE(uz::wildcardMatch("*.txt", "a.TXT", true));
    EXPECT_TRUE(uz::wildcardMatch("*.txt", "a.TXT", false));
    EXPECT_TRUE(uz::wildcardMatch("a?c", "abc", true));
    EXPECT_FALSE(uz::wildcardMatch("a?c", "abbc", true));
}

// Which names the file system takes for one file: its own rule on Windows,
// the portable upcase table on the POSIX side.
struct NameKeyCase {
    const char* label;
    const char* a;
    const char* b;
    bool oneFile;
};

class NameKeyTest : public ::testing::TestWithParam<NameKeyCase> {};

// The key comes from a real folder, so the table checks each platform's own rule.
TEST_P(NameKeyTest, TellsWhetherTwoNamesAreOneFile) {
    ScratchFolder scratch;
    auto files = openFolder(scratch.out());
    EXPECT_EQ(files->nameKey(GetParam().a) == files->nameKey(GetParam().b), GetParam().oneFile)
        << GetParam().a << " / " << GetParam().b;
}

// Pairs whose letters map one to one between cases must share a key. A letter whose capital is two
// letters (the sharp s, the ligature), and the Kelvin sign, must stay apart from the plain form.
INSTANTIATE_TEST_SUITE_P(
    Table, NameKeyTest,
    ::testing::Values(NameKeyCase{"Ascii", "Dir/Read.ME", "dir/read.me", true},
                      NameKeyCase{"LatinAccents", "Étude ÀÕÜ.bin", "étude àõü.bin", true},
                      NameKeyCase{"LatinExtended", "ŁÓDŹ", "łódź", true},
                      NameKeyCase{"Greek", "ΣΟΦΊΑ", "σοφία", true},
                      NameKeyCase{"Cyrillic", "ЖУРНАЛ", "журнал", true},
                      NameKeyCase{"Fullwidth", "ＡＢ", "ａｂ", true},
                      NameKeyCase{"DifferentLetters", "étude", "etude", false},
                      NameKeyCase{"SharpSIsNotDoubleS", "straße", "STRASSE", false},
                      NameKeyCase{"LigatureIsNotItsLetters", "ﬁle", "FILE", false},
                      NameKeyCase{"KelvinSignIsNotK", "\u212a", "k", false}),
    [](const auto& info) { return std::string(info.param.label); });

// The tables of names hash with SipHash-2-4: the reference vectors (key 00 01
// ... 0f, message 00 01 ... of each length) over whole words, a tail, and both.
TEST(NameHash, GivesTheReferenceSipHash24Values) {
    const struct {
        size_t length;
        uint64_t hash;
    } vectors[] = {{0, 0x726fdb47dd0e0e31ull},  {1, 0x74f839c593dc67fdull}, {7, 0xab0200f58b01d137ull},
                   {8, 0x93f5f5799a932462ull},  {15, 0xa129ca6149be45e5ull}, {16, 0x3f2acc7f57c29bdbull}};
    // The lengths 0, 1, 7, 8, 15 and 16 reach every case of the final block: nothing, a tail
    // alone, one whole word, a word and a tail, and two words.
    std::string message;
    for (int i = 0; i < 16; ++i) message += char(i);
    for (const auto& v : vectors)
        EXPECT_EQ(uz::sipHash24(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, std::string_view(message).substr(0, v.length)),
                  v.hash)
            << v.length << " bytes";
}

// A key known in advance would let an archive choose names that collide.
TEST(NameHash, EachHasherDrawsItsOwnKey) {
    // Two hashers made by withRandomKey must give different values for the same name; equal
    // results would mean they share a key.
    const uz::NameHash a = uz::NameHash::withRandomKey(), b = uz::NameHash::withRandomKey();
    EXPECT_NE(a("course/lesson01"), b("course/lesson01"));
}

#ifdef _WIN32
// The form in which the Windows side hands every path to the system: the
// long-path form, so that no limit of 260 characters applies. Wine has no
// such limit, so only this table shows the form.
TEST(WidePaths, EveryPathGoesToWindowsInItsLongPathForm) {
    // The current folder is what GetFullPathNameW uses for the relative case. A backslash is
    // appended unless the folder already ends in one.
    wchar_t cwd[MAX_PATH * 2];
    std::wstring current(cwd, GetCurrentDirectoryW(MAX_PATH * 2, cwd));
    if (current.back() != L'\\') current += L'\\';
    std::wstring deep = L"C:\\";
    for (int i = 0; i < 30; ++i) deep += L"level" + std::to_wstring(i) + L"abcd\\";
    deep += L"out";
    // Fails loudly if the folder is not in fact that long.
    ASSERT_GT(deep.size(), 300u);
    const std::string longName(200, 'n');
    const struct {
        std::wstring folder;
        std::string entry;
        std::wstring form;
    } cases[] = {
        {L"C:\\Temp\\out\\", "", L"\\\\?\\C:\\Temp\\out"},  // the launcher's trailing backslash
        {L"C:\\Temp\\\\out", "a/b.txt", L"\\\\?\\C:\\Temp\\out\\a\\b.txt"},  // and its doubled one
        {L"C:/Temp/out/", "a.txt", L"\\\\?\\C:\\Temp\\out\\a.txt"},
        {L"C:\\Temp\\.\\old\\..\\out", "a.txt", L"\\\\?\\C:\\Temp\\out\\a.txt"},
        {L"C:\\", "a.txt", L"\\\\?\\C:\\a.txt"},
        {L"C:\\", "", L"\\\\?\\C:\\"},  // the root itself, not the volume \\?\C:
        {deep, "d/" + longName, L"\\\\?\\" + deep + L"\\d\\" + std::wstring(200, L'n')},
        {L"C:\\Temp", "\xc3\x9c" "bung/caf\xc3\xa9.txt", L"\\\\?\\C:\\Temp\\\u00dc" L"bung\\caf\u00e9.txt"},
        {L"\\\\server\\share\\out", "a.txt", L"\\\\?\\UNC\\server\\share\\out\\a.txt"},
        {L"//server/share/out/", "a.txt", L"\\\\?\\UNC\\server\\share\\out\\a.txt"},
        {L"\\\\?\\C:\\Temp\\out", "a.txt", L"\\\\?\\C:\\Temp\\out\\a.txt"},  // already in that form
        {L"out", "a.txt", L"\\\\?\\" + current + L"out\\a.txt"},
    };
    // Each folder passes through folderWidePath, as openWindowsFolder does, and then through
    // entryWidePath, as every call of WindowsFileSystem does. For example, C:\Temp\\out with
    // a/b.txt gives \\?\C:\Temp\out\a\b.txt.
    for (const auto& c : cases)
        EXPECT_EQ(uz::entryWidePath(uz::folderWidePath(c.folder), c.entry), c.form) << uz::narrow(c.folder, CP_UTF8);
    // The archive's own path; a device path has no long-path form and stays.
    EXPECT_EQ(uz::fullWidePath(L"C:\\Temp\\\\SESSION1.zip"), L"\\\\?\\C:\\Temp\\SESSION1.zip");
    EXPECT_EQ(uz::fullWidePath(L"\\\\.\\pipe\\session"), L"\\\\.\\pipe\\session");
}
#endif

// ---------------------------------------------------------------- decryption

TEST(Decryption, LockStepEqualsOneStreamAtATime) {
    // The lengths differ, from empty to 100,000 bytes, so the streams end at different points of
    // the lock step.
    const size_t lengths[] = {0, 1, 5, 4096, 70000, 3, 100000};
    std::vector<std::string> plain, lockStep, single;
    std::vector<uz::ZipKeys> keysA, keysB;
    // A fixed seed gives the same data on every run.
    std::mt19937 random(7);
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string data(lengths[i], '\0');
        for (char& c : data) c = char(random());
        plain.push_back(data);
        // Two key sets made from one password, one for each way of decrypting.
        keysA.emplace_back("pw" + std::to_string(i));
        keysB.emplace_back("pw" + std::to_string(i));
    }
    lockStep = plain;
    single = plain;
    std::vector<uz::DecryptJob> jobs;
    for (size_t i = 0; i < plain.size(); ++i)
        jobs.push_back({&keysA[i], reinterpret_cast<uint8_t*>(lockStep[i].data()), lockStep[i].size()});
    // Decrypts all streams at once through decryptStreams, then each stream alone. Both the bytes
    // and the keys' state after the last byte must match.
    uz::decryptStreams(jobs.data(), jobs.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        keysB[i].decrypt(reinterpret_cast<uint8_t*>(single[i].data()), single[i].size());
        EXPECT_EQ(lockStep[i], single[i]) << "stream " << i;
        // Equal k2 values show that each stream's keys advanced over exactly its own bytes.
        EXPECT_EQ(keysA[i].k2, keysB[i].k2);
    }
}

// Encryption must change the text, and decryption with a fresh key set from the same password must
// restore it.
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
    // The seed fixes the data, so archives built twice are alike byte for byte.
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

// Five entries of 0 to 700,000 bytes sit in three folders, none of which has a folder entry. The
// expected tree still lists dir/, dir/sub/ and dir/subway/, which extraction must create on the
// way.
TEST_P(RoundTripTest, ExtractsEveryByte) {
    std::vector<TestEntry> entries(5);
    entries[0].name = "top.txt";
    entries[0].data = "hello\n";
    entries[1].name = "dir/sub/big.bin";
    entries[1].data = sampleData(700000, 1);
    entries[2].name = "dir/empty.txt";
    entries[2].data = "";
    entries[3].name = "dir/sub/third.bin";
    entries[3].data = sampleData(300001, 2);
    // Its folder's name begins with the name of the folder just made.
    entries[4].name = "dir/subway/fourth.txt";
    entries[4].data = "next stop\n";
    // The layout under test is applied to every entry alike.
    for (TestEntry& e : entries) GetParam().shape(e);
    ScratchFolder scratch;
    RecordingHost host;
    // The password is offered in every layout; only the encrypted layouts need it.
    host.passwordAnswers = {"morvekaln"};
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host), UZ_OK) << host.allText();
    std::map<std::string, std::string> expected = {{"dir/", ""},
                                                   {"dir/sub/", ""},
                                                   {"top.txt", entries[0].data},
                                                   {"dir/sub/big.bin", entries[1].data},
                                                   {"dir/empty.txt", ""},
                                                   {"dir/sub/third.bin", entries[3].data},
                                                   {"dir/subway/", ""},
                                                   {"dir/subway/fourth.txt", entries[4].data}};
    EXPECT_EQ(readTree(scratch.out()), expected);
    // One confirmation per entry, the empty entry included.
    EXPECT_EQ(host.confirmed.size(), entries.size());
}

// The commas inside the lambdas are the comma operator, so each of those lambdas sets two fields.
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

// A code-page-437 name, a name flagged as UTF-8 and a folder entry, behind a Zip64 end record.
// Both names must reach the disk in UTF-8.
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

// An archive with no entries must succeed and create nothing.
TEST(RoundTrip, AnArchiveWithNoEntriesSucceeds) {
    ScratchFolder scratch;
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip({}).bytes, scratch.out(), host), UZ_OK);
    EXPECT_TRUE(readTree(scratch.out()).empty());
}

// Forty entries of 1 to 351,001 bytes: those whose index is not a multiple of three are encrypted,
// odd ones are deflated, and entry 17 has a wrong CRC. The run with no workers and the run with
// four must fail alike, ask for the password once, and leave the same 39 files.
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
        // One request per run: the answer must serve every later encrypted entry, with or without
        // workers.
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

// The spoiling runs after the name and the 12,000 bytes of data are set, so it can override
// either. goodFirst puts good.txt before or after the spoiled entry.
std::string withBad(std::function<void(TestEntry&)> spoil, bool goodFirst = true) {
    TestEntry bad;
    bad.name = "bad.txt";
    bad.data = sampleData(12000, 9);
    spoil(bad);
    std::vector<TestEntry> entries = goodFirst ? std::vector<TestEntry>{goodEntry(), bad}
                                               : std::vector<TestEntry>{bad, goodEntry()};
    return buildZip(entries).bytes;
}

// Two sound entries, good.txt and bad.txt, for the cases that damage the archive around its
// entries rather than one entry.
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

// Both central directory records point at the first local header, so the two entries' data
// overlap.
std::string overlappingArchive() {
    TestEntry a = goodEntry(), b = goodEntry();
    b.name = "bad.txt";
    b.localOffset = 0;  // both directory records point at one local header
    return buildZip({a, b}).bytes;
}

// A Zip64 entry that declares the largest size there is (2^64 - 1 bytes).
std::function<void(TestEntry&)> hugeSize(uint16_t method, bool encrypted) {
    return [=](TestEntry& e) {
        e.zip64 = true;
        e.method = method;
        e.declaredSize = UINT64_MAX;
        if (encrypted) e.password = "morvekaln";
    };
}

std::string namedBad(const std::string& name, bool utf8 = false) {
    return withBad([&](TestEntry& e) { e.name = name, e.utf8 = utf8; });
}

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

// readTree runs on the scratch folder, the parent of out, so any file written beside out is seen.
// No path may hold a temporary name, "bad" or "evil", and good.txt must exist exactly when the
// case says it survives.
TEST_P(HostileArchiveTest, GivesAMessageAndLosesNothing) {
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = {"morvekaln"};
    const int code = extractBytes(GetParam().build(), scratch.out(), host);
    EXPECT_EQ(code, GetParam().code) << host.allText();
    // Every case must print a message, and that message must stay under 1000 bytes.
    EXPECT_FALSE(host.allText().empty());
    EXPECT_LT(host.allText().size(), 1000u);
    // Nothing beside the extraction folder, nothing temporary inside it.
    std::map<std::string, std::string> around = readTree(scratch.path());
    for (const auto& [path, content] : around) {
        EXPECT_EQ(path.rfind("out/", 0), 0u) << "written outside: " << path;
        EXPECT_FALSE(isTemporaryName(path)) << "left behind: " << path;
        EXPECT_EQ(path.find("bad"), std::string::npos) << "failing entry written: " << path;
        EXPECT_EQ(path.find("evil"), std::string::npos) << "refused entry written: " << path;
    }
    EXPECT_EQ(around.count("out/good.txt"), GetParam().goodEntrySurvives ? 1u : 0u);
}

// Archive-level faults give UZ_ERR_NOT_ZIP, UZ_ERR_DAMAGED_ARCHIVE or UZ_ERR_MULTI_DISK and
// extract nothing. Entry-level faults fail only bad.txt, so good.txt is still written. The cases
// come from a function so that the corpus writer below can build the same archives.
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
        HostileCase{"Zip64HugeSizeDeflated", [] { return withBad(hugeSize(8, false), false); }, UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"Zip64HugeSizeDeflatedEncrypted", [] { return withBad(hugeSize(8, true), false); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"Zip64HugeSizeStored", [] { return withBad(hugeSize(0, false), false); }, UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"Zip64HugeSizeStoredEncrypted", [] { return withBad(hugeSize(0, true), false); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"Zip64SizeBeyondAnyFile",
                    [] { return withBad([](TestEntry& e) { e.zip64 = true, e.declaredSize = uint64_t(1) << 63; }, false); },
                    UZ_ERR_DAMAGED_ENTRY, true},
        HostileCase{"Zip64SizeAtTheFileLimit",
                    [] { return withBad([](TestEntry& e) { e.zip64 = true, e.declaredSize = (uint64_t(1) << 63) - 1; }, false); },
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

// Five hundred refused names of over 200 bytes each. The output must hold eight problems in full,
// a count of the 492 not shown and a closing line, all under 2500 bytes.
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
    // Eight problems in full, then the two closing lines, each its own chunk.
    ASSERT_EQ(host.printed.size(), 10u) << host.allText();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(host.printed[i].rfind("Refused the name ../evil" + std::to_string(i) + "xxx", 0), 0u) << host.printed[i];
    EXPECT_EQ(host.printed[8], "... and 492 more problems.\n");
    EXPECT_EQ(host.printed[9], "500 of 500 entries could not be extracted from SESSION1.zip.\n");
    // No chunk may start with a line break: each message ends with its own.
    for (const std::string& chunk : host.printed) EXPECT_NE(chunk.front(), '\n');
}

// The unsafe name comes first, so its code wins over the CRC failure after it, and good.txt is
// still written.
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

// secret0.txt, secret1.txt... with the given passwords (the last one for the
// rest), then good.txt.
std::string encryptedArchive(int count, std::vector<std::string> passwords = {"morvekaln"}) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < count; ++i) {
        TestEntry e;
        e.name = "secret" + std::to_string(i) + ".txt";
        e.data = "content " + std::to_string(i);
        e.password = passwords[std::min(size_t(i), passwords.size() - 1)];
        entries.push_back(e);
    }
    entries.push_back(goodEntry());
    return buildZip(entries).bytes;
}

struct PasswordCase {
    const char* label;
    // Answers are given in order; nullopt declines a request.
    std::deque<std::optional<std::string>> answers;
    int code;
    // How many password requests the host sees.
    size_t requests;
    size_t secretsWritten;
    std::vector<std::string> passwords = {"morvekaln"};  // of secret0, secret1... (the last for the rest)
    std::vector<std::string> says = {"secret0.txt"};     // in the messages of a failed call
};

class PasswordTest : public ::testing::TestWithParam<PasswordCase> {};

// The tree must hold good.txt and exactly secretsWritten secrets. On a failed run, each text in
// says must appear in the messages.
TEST_P(PasswordTest, AsksAtMostOnceMoreAndNeverLoops) {
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = GetParam().answers;
    EXPECT_EQ(extractBytes(encryptedArchive(3, GetParam().passwords), scratch.out(), host), GetParam().code)
        << host.allText();
    EXPECT_EQ(host.passwordPrompts.size(), GetParam().requests);
    auto tree = readTree(scratch.out());
    EXPECT_EQ(tree.size(), GetParam().secretsWritten + 1) << "good.txt is always written";
    if (GetParam().secretsWritten == 3) {
        EXPECT_EQ(tree["secret2.txt"], "content 2");
    }
    if (GetParam().code != UZ_OK) {
        for (const std::string& text : GetParam().says)
            EXPECT_NE(host.allText().find(text), std::string::npos) << host.allText();
    }
}

// The table expects at most one more request after a wrong answer. The same wrong answer twice
// gives 2 requests, fresh wrong answers stop after 4, and a decline ends the asking at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordTest,
    ::testing::Values(PasswordCase{"Right", {"morvekaln"}, UZ_OK, 1, 3},
                      PasswordCase{"WrongThenRight", {"wrong", "morvekaln"}, UZ_OK, 2, 3},
                      PasswordCase{"AlwaysTheSameWrong", {"wrong"}, UZ_ERR_BAD_PASSWORD, 2, 0},
                      PasswordCase{"DifferentWrongEachTime", {"w1", "w2", "w3", "w4", "w5", "w6"}, UZ_ERR_BAD_PASSWORD, 4, 0},
                      PasswordCase{"Declined", {}, UZ_ERR_NO_PASSWORD, 1, 0},
                      // A declined request means no password, whatever was tried before it.
                      PasswordCase{"WrongThenDeclined", {"wrong", std::nullopt}, UZ_ERR_NO_PASSWORD, 2, 0, {"morvekaln"},
                                   {"No password was given for secret0.txt"}},
                      // secret1's own password is declined; secret2 is skipped, no more requests after it.
                      PasswordCase{"LaterEntryDeclined", {"morvekaln", std::nullopt}, UZ_ERR_NO_PASSWORD, 2, 1,
                                   {"morvekaln", "other"},
                                   {"No password was given for secret1.txt", "No password was given for secret2.txt"}},
                      // A password given and wrong stays a wrong password, for the entries after it too.
                      PasswordCase{"LaterEntryRepeatsTheWrongOne", {"morvekaln"}, UZ_ERR_BAD_PASSWORD, 2, 1,
                                   {"morvekaln", "other"},
                                   {"Wrong password for secret1.txt", "Wrong password for secret2.txt"}}),
    [](const auto& info) { return std::string(info.param.label); });

// s1 has a password of its own and is the only entry skipped; s0 and s2 are written with the first
// answer.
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

enum class DamagedAt { nowhere, first, last };

struct OverwriteCase {
    const char* label;
    bool overwrite, prompt;
    uz::OverwriteAnswer answer;
    size_t questions;
    bool replaced;
    int code;
    DamagedAt damaged = DamagedAt::nowhere;  // a damaged entry "bad.txt" before or after the others
};

class OverwriteTest : public ::testing::TestWithParam<OverwriteCase> {};

// a.txt and b.txt already exist with old contents, and c.txt does not. Each case says how many
// questions are asked and whether both old files are replaced.
TEST_P(OverwriteTest, HonoursTheOptionsAndTheAnswer) {
    ScratchFolder scratch;
    writeFile(scratch.out() / "a.txt", "old a");
    writeFile(scratch.out() / "b.txt", "old b");
    TestEntry a = goodEntry(), b = goodEntry(), c = goodEntry(), bad = goodEntry();
    a.name = "a.txt", b.name = "b.txt", c.name = "c.txt", bad.name = "bad.txt", bad.crc = 7;
    std::vector<TestEntry> entries = {a, b, c};
    if (GetParam().damaged == DamagedAt::first) entries.insert(entries.begin(), bad);
    if (GetParam().damaged == DamagedAt::last) entries.push_back(bad);
    RecordingHost host;
    host.overwriteAnswer = GetParam().answer;
    uz::Settings settings = launcherSettings();
    settings.overwrite = GetParam().overwrite;
    settings.promptOverwrite = GetParam().prompt;
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host, settings), GetParam().code) << host.allText();
    EXPECT_EQ(host.overwriteQuestions.size(), GetParam().questions);
    auto tree = readTree(scratch.out());
    EXPECT_EQ(tree["a.txt"], GetParam().replaced ? "fine" : "old a");
    EXPECT_EQ(tree["b.txt"], GetParam().replaced ? "fine" : "old b");
    EXPECT_EQ(tree["c.txt"], "fine") << "a new file is always written";
}

using OA = uz::OverwriteAnswer;
// The table expects overwriting to win over prompting without a single question. With neither
// option both files are kept silently, and a cancel stops the asking after the first question.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteTest,
    ::testing::Values(OverwriteCase{"Overwrite", true, false, OA::no, 0, true, UZ_OK},
                      OverwriteCase{"OverwriteWinsOverPrompt", true, true, OA::no, 0, true, UZ_OK},
                      OverwriteCase{"NeitherLeavesFiles", false, false, OA::yes, 0, false, UZ_OK},
                      OverwriteCase{"PromptYes", false, true, OA::yes, 2, true, UZ_OK},
                      OverwriteCase{"PromptNo", false, true, OA::no, 2, false, UZ_OK},
                      OverwriteCase{"PromptCancelStopsAsking", false, true, OA::cancel, 1, false, UZ_ERR_CANCELLED},
                      // The cancellation counts at the entry where it was answered: the first problem met decides.
                      OverwriteCase{"DamagedEntryBeforeTheCancel", false, true, OA::cancel, 1, false,
                                    UZ_ERR_DAMAGED_ENTRY, DamagedAt::first},
                      OverwriteCase{"DamagedEntryAfterTheCancel", false, true, OA::cancel, 1, false, UZ_ERR_CANCELLED,
                                    DamagedAt::last}),
    [](const auto& info) { return std::string(info.param.label); });

// A damaged entry is written under a temporary name and never renamed, so a
// file of its name stays as it was, even with overwriting on.
struct DamageCase {
    const char* label;
    std::function<void(TestEntry&)> spoil;
};

class DamagedEntryTest : public ::testing::TestWithParam<DamageCase> {};

// A file named bad.txt holding "mine" exists before the run. Afterwards it must still hold "mine",
// good.txt must hold "fine", and no other file may be on disk, folders aside.
TEST_P(DamagedEntryTest, NeverReplacesAnExistingFile) {
    ScratchFolder scratch;
    writeFile(scratch.out() / "bad.txt", "mine");
    TestEntry bad;
    bad.name = "bad.txt";
    bad.data = sampleData(600000, 5);
    GetParam().spoil(bad);
    RecordingHost host;
    EXPECT_EQ(extractBytes(buildZip({bad, goodEntry()}).bytes, scratch.out(), host), UZ_ERR_DAMAGED_ENTRY)
        << host.allText();
    std::map<std::string, std::string> expected = {{"bad.txt", "mine"}, {"good.txt", "fine"}};
    EXPECT_EQ(filesOf(scratch.out()), expected);
}

// Four ways for an entry's 600,000 bytes to prove wrong: a wrong CRC, in deflated and in stored
// form, deflate data cut short by 9 bytes, and a declared size below the real output.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEntryTest,
    ::testing::Values(DamageCase{"CrcFails", [](TestEntry& e) { e.crc = 0xdeadbeef; }},
                      DamageCase{"CrcFailsStored", [](TestEntry& e) { e.method = 0, e.crc = 1; }},
                      DamageCase{"DataEndsEarly",
                                 [](TestEntry& e) { std::string full = rawDeflate(e.data); e.payload = full.substr(0, full.size() - 9); }},
                      DamageCase{"MoreDataThanDeclared", [](TestEntry& e) { e.declaredSize = 400000; }}),
    [](const auto& info) { return std::string(info.param.label); });

// Entries that name one file, for the file system (case differing in any
// script), are written one after the other in archive order, however many
// workers run: with overwriting the later one wins, without it the first.
struct SameFileCase {
    const char* label;
    const char* first;
    const char* second;
    bool overwrite;
};

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

// The entry that must survive always holds the small data. With overwriting the second entry wins,
// so it gets the small data; without overwriting the first wins and gets it. The losing entry is 3
// MiB, and six more entries of 200,000 bytes keep the four workers busy.
TEST_P(SameFileTest, ArchiveOrderDecides) {
    const SameFileCase& c = GetParam();
    // The entry that must lose is the large one, which a parallel write would finish last.
    const std::string large = sampleData(3 * 1024 * 1024, 11), small = "the one that counts";
    TestEntry first, second;
    first.name = c.first, second.name = c.second;
    first.utf8 = second.utf8 = true;
    first.data = c.overwrite ? large : small;
    second.data = c.overwrite ? small : large;
    std::vector<TestEntry> entries = {first, second};
    for (int i = 0; i < 6; ++i) {  // work for the other workers
        TestEntry other;
        other.name = "other" + std::to_string(i) + ".bin";
        other.data = sampleData(200000, unsigned(i));
        entries.push_back(other);
    }
    ScratchFolder scratch;
    WatchedFolder files(scratch.out());
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.overwrite = c.overwrite;
    settings.threads = 4;
    EXPECT_EQ(extractInto(buildZip(entries).bytes, files, host, settings), UZ_OK) << host.allText();
    // No two outputs with one file key may ever be open at the same time.
    EXPECT_FALSE(files.overlapped()) << "two outputs for one file were open at once";

    std::map<std::string, std::string> written = filesOf(scratch.out());
    for (int i = 0; i < 6; ++i) written.erase("other" + std::to_string(i) + ".bin");
#ifdef _WIN32
    // On Windows every pair in the table names one file, because the pairs differ only in case.
    const bool oneFile = true;
#else
    const bool oneFile = std::string(c.first) == c.second;  // the POSIX file system tells case apart
#endif
    if (oneFile) {
        ASSERT_EQ(written.size(), 1u);
        EXPECT_TRUE(written.begin()->second == small) << "the " << (c.overwrite ? "first" : "second") << " entry won";
    } else {
        EXPECT_TRUE(written[c.first] == first.data);
        EXPECT_TRUE(written[c.second] == second.data);
        // For distinct files, the first entry's commit must come before the second's, even when
        // the first entry is the large one.
        std::vector<std::string> committed = files.committed();
        EXPECT_LT(std::find(committed.begin(), committed.end(), c.first) - committed.begin(),
                  std::find(committed.begin(), committed.end(), c.second) - committed.begin());
    }
}

// Pairs from several scripts; each label's Kept or Overwritten matches its overwrite setting.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileTest,
    ::testing::Values(SameFileCase{"SameNameOverwritten", "same.bin", "same.bin", true},
                      SameFileCase{"SameNameKept", "same.bin", "same.bin", false},
                      SameFileCase{"AsciiCaseOverwritten", "Same.Bin", "sAME.bIN", true},
                      SameFileCase{"AccentCaseOverwritten", "Étude.bin", "étude.bin", true},
                      SameFileCase{"AccentCaseKept", "Étude.bin", "étude.bin", false},
                      SameFileCase{"GreekCaseKept", "ΣΟΦΊΑ.txt", "σοφία.txt", false},
                      SameFileCase{"CyrillicCaseOverwritten", "ЖУРНАЛ.txt", "журнал.txt", true},
                      SameFileCase{"FullwidthCaseKept", "ＡＢ.txt", "ａｂ.txt", false},
                      SameFileCase{"FolderCaseOverwritten", "Übung/notes.txt", "übung/NOTES.txt", true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- folders

TEST(Folders, EachFolderIsAskedForOnceHoweverDeepAndHoweverManyEntries) {
    // Eighty nested folders, one entry per level, each entry adding one folder to the chain.
    std::vector<TestEntry> entries;
    std::string chain;
    const size_t depth = 80;  // deep, yet within the test's own path limit on Windows
    for (size_t level = 0; level < depth; ++level) {
        // Appends a digit and a slash, e.g. level 12 adds 2/, so the chain reads 0/1/.../9/0/1/
        // and so on.
        chain += {char('0' + level % 10), '/'};
        TestEntry e;
        e.name = chain + "f.txt";
        e.data = std::to_string(level);
        e.method = 0;
        entries.push_back(e);
    }
    // A file stands where a folder must go: every entry below it fails, and the
    // folder is not asked for again.
    const size_t blocked = 40;
    // Forty entries under blocked, spread over four subfolders, all of which need blocked to be a
    // folder.
    for (size_t i = 0; i < blocked; ++i) {
        TestEntry e;
        e.name = "blocked/sub" + std::to_string(i % 4) + "/deeper/x" + std::to_string(i) + ".txt";
        e.data = "x";
        entries.push_back(e);
    }
    entries.push_back(goodEntry());
    ScratchFolder scratch;
    writeFile(scratch.out() / "blocked", "a file");
    WatchedFolder files(scratch.out());
    RecordingHost host;
    EXPECT_EQ(extractInto(buildZip(entries).bytes, files, host), UZ_ERR_WRITE);
    // Eighty requests for the chain and one for blocked, which fails and is never asked for again.
    EXPECT_EQ(files.folderRequests.load(), depth + 1);
    // The summary must count 40 of 121 entries, since 80 + 40 + 1 = 121.
    EXPECT_NE(host.allText().find(std::to_string(blocked) + " of " + std::to_string(entries.size())),
              std::string::npos) << host.allText();
    std::map<std::string, std::string> written = filesOf(scratch.out());
    // Eighty f.txt files, the blocking file and good.txt; the deepest f.txt holds 79.
    EXPECT_EQ(written.size(), depth + 2);
    EXPECT_EQ(written[chain + "f.txt"], std::to_string(depth - 1));
    EXPECT_EQ(written["blocked"], "a file");
    EXPECT_EQ(written["good.txt"], "fine");
}

// A name below a file can never become a folder. However deep it goes (here
// four names of 65,533 bytes, about 32,000 folders each), its entry fails at
// once: the folder that could not be made is asked for once and remembered
// without a copy of every prefix. The benchmark measures the time and memory.
TEST(Folders, NamesBelowAFileFailAtOnceHoweverDeep) {
    // An entry named f, then four entries whose names run thousands of folders deep below f/bK/.
    TestEntry f = goodEntry();
    f.name = "f";
    std::vector<TestEntry> entries = {f};
    for (int k = 0; k < 4; ++k) {
        TestEntry deep = goodEntry();
        deep.name = "f/b" + std::to_string(k) + "/";
        while (deep.name.size() < 65'531) deep.name += "a/";
        deep.name += "x";
        entries.push_back(deep);
    }
    ScratchFolder scratch;
    WatchedFolder files(scratch.out());
    RecordingHost host;
    EXPECT_EQ(extractInto(buildZip(entries).bytes, files, host), UZ_ERR_WRITE) << host.allText();
    // The first deep entry asks for the folder f once; the three after it must fail without
    // asking.
    EXPECT_EQ(files.folderRequests.load(), 1u);
    std::map<std::string, std::string> expected = {{"f", "fine"}};
    EXPECT_EQ(filesOf(scratch.out()), expected);
    // Four of the five entries fail, and only f is on disk.
    EXPECT_NE(host.allText().find("4 of 5 entries"), std::string::npos) << host.allText();
}

// ---------------------------------------------------------------- faults on a worker

// An exception in one entry's work (out of memory, a fault in the file seam)
// fails that entry with result 14; the other entries and the host go on.
struct SeamFaultCase {
    const char* label;
    std::function<void()> thrower;
    int threads;
    const char* says;
};

class SeamFaultTest : public ::testing::TestWithParam<SeamFaultCase> {};

// Twelve entries, every odd one encrypted; the sixth is named boom.bin and its writes throw. A
// bad_alloc and any other exception both give UZ_ERR_NO_MEMORY, and the message names boom.bin.
// The other eleven files must be on disk with nothing temporary beside them.
TEST_P(SeamFaultTest, AThrowingWriteFailsOnlyItsEntry) {
    std::vector<TestEntry> entries;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 12; ++i) {
        TestEntry e;
        e.name = i == 5 ? "boom.bin" : "f" + std::to_string(i) + ".bin";
        e.data = sampleData(size_t(i) * 40000 + 100, unsigned(i));
        e.password = i % 2 ? "morvekaln" : "";
        entries.push_back(e);
        if (i != 5) expected[e.name] = e.data;
    }
    ScratchFolder scratch;
    WatchedFolder files(scratch.out());
    files.throwingFile = "boom.bin";
    files.thrower = GetParam().thrower;
    RecordingHost host;
    host.passwordAnswers = {"morvekaln"};
    uz::Settings settings = launcherSettings();
    settings.threads = GetParam().threads;
    EXPECT_EQ(extractInto(buildZip(entries).bytes, files, host, settings), UZ_ERR_NO_MEMORY);
    EXPECT_NE(host.allText().find(std::string(GetParam().says) + " boom.bin"), std::string::npos) << host.allText();
    EXPECT_TRUE(filesOf(scratch.out()) == expected) << "only boom.bin is missing, and nothing temporary is left";
}

// A threads value of 0 puts the throwing write on the calling thread; 4 puts it on a worker.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeamFaultTest,
    ::testing::Values(
        SeamFaultCase{"OutOfMemoryOnAWorker", [] { throw std::bad_alloc(); }, 4, "Out of memory while extracting"},
        SeamFaultCase{"FaultOnAWorker", [] { throw std::runtime_error("seam"); }, 4,
                      "An internal fault stopped the extraction of"},
        SeamFaultCase{"OutOfMemoryOnTheCallingThread", [] { throw std::bad_alloc(); }, 0,
                      "Out of memory while extracting"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- faults that stop the call

// An archive source that can be made to throw when a given offset is read.
class WatchedSource final : public uz::ArchiveSource {
public:
    // Wraps MemorySource; onRead sees each offset before the read happens.
    explicit WatchedSource(std::string bytes) : inner_(std::move(bytes)) {}
    std::function<void(uint64_t)> onRead;
    uint64_t size() const override { return inner_.size(); }
    bool readAt(uint64_t offset, void* buffer, size_t length) override {
        if (onRead) onRead(offset);
        return inner_.readAt(offset, buffer, length);
    }

private:
    MemorySource inner_;
};

// Memory that runs out on the calling thread, or a fault in the seam there,
// stops the whole call: a message naming the archive and result 14, and no
// exception out of the library; the workers finish first.
struct StopCase {
    const char* label;
    std::function<void(WatchedSource&, WatchedFolder&, uint64_t directoryOffset)> arm;
    const char* says;
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

// A 300,000-byte good.txt comes first, then dir/a.txt, which needs the folder dir, with two
// workers. Each case arms one fault, and the call must give UZ_ERR_NO_MEMORY and name the archive.
TEST_P(StopTest, GivesAMessageNamingTheArchive) {
    TestEntry a = goodEntry(), b = goodEntry();
    a.name = "dir/a.txt";
    b.data = sampleData(300000, 3);
    const BuiltArchive built = buildZip({b, a});
    WatchedSource source(built.bytes);
    ScratchFolder scratch;
    WatchedFolder files(scratch.out());
    GetParam().arm(source, files, built.directoryOffset);
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.threads = 2;
    EXPECT_EQ(uz::extractArchive(source, &files, host, settings), UZ_ERR_NO_MEMORY);
    EXPECT_NE(host.allText().find(std::string(GetParam().says) + " on the archive SESSION1.zip"), std::string::npos)
        << host.allText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopTest,
    ::testing::Values(
        StopCase{"OutOfMemoryReadingTheDirectory",
                 [](WatchedSource& source, WatchedFolder&, uint64_t directory) {
                     // Throws when the central directory's own offset is read.
                     source.onRead = [directory](uint64_t at) {
                         if (at == directory) throw std::bad_alloc();
                     };
                 },
                 "Out of memory while working"},
        StopCase{"OutOfMemoryLookingForAFile",
                 [](WatchedSource&, WatchedFolder& files, uint64_t) { files.onProbe = [] { throw std::bad_alloc(); }; },
                 "Out of memory while working"},
        StopCase{"FaultMakingAFolder",
                 [](WatchedSource&, WatchedFolder& files, uint64_t) {
                     // A fault in makeFolder, met when dir/a.txt needs the folder dir.
                     files.onMakeFolder = [] { throw std::runtime_error("seam"); };
                 },
                 "An internal fault stopped the work"}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that says it is 40 GB (sparse, as a file system can hold it): its
// Zip64 directory claims as many entries as its size allows, about 900
// million, but holds one. The library makes room for a bounded number and
// reads on until the records end.
TEST(HostileArchive, AHugeEntryCountInASparseFileIsReadAsFarAsItGoes) {
    ArchiveOptions zip64;
    zip64.zip64End = true;
    const BuiltArchive built = buildZip({goodEntry()}, zip64);
    const size_t endRecords = 56 + 20 + 22;  // Zip64 end record, its locator, the end record
    const std::string head = built.bytes.substr(0, built.bytes.size() - endRecords);
    std::string tail = built.bytes.substr(head.size());
    // A 40 GiB file whose end records sit in its last 98 bytes.
    const uint64_t fileSize = uint64_t(40) << 30, recordOffset = fileSize - endRecords;
    // The directory is made to run from the real directory's start up to the Zip64 end record.
    const uint64_t directorySize = recordOffset - built.directoryOffset;
    auto put64At = [&](size_t at, uint64_t value) {
        for (int i = 0; i < 8; ++i) tail[at + i] = char(value >> (8 * i));
    };
    // The offsets point into the Zip64 end record at the start of tail, and values are written
    // little-endian. A central directory record has a fixed part of 46 bytes, so this count is the
    // most records that could fit.
    put64At(24, directorySize / 46);  // entries on this disk
    put64At(32, directorySize / 46);  // entries in all
    put64At(40, directorySize);
    // The locator follows the 56-byte record; its offset 8 holds where that record lies.
    put64At(56 + 8, recordOffset);    // where the locator finds the Zip64 end record

    class SparseSource final : public uz::ArchiveSource {
    public:
        SparseSource(std::string head, std::string tail, uint64_t size)
            : head_(std::move(head)), tail_(std::move(tail)), size_(size) {}
        uint64_t size() const override { return size_; }
        bool readAt(uint64_t offset, void* buffer, size_t length) override {
            // Written as length > size - offset, which cannot overflow the way offset + length
            // could.
            if (offset > size_ || length > size_ - offset) return false;
            auto* out = static_cast<char*>(buffer);
            for (size_t i = 0; i < length; ++i) {
                const uint64_t at = offset + i;
                // The head is the real archive up to its end records and the tail holds the
                // rewritten end records; every byte between them reads as zero.
                out[i] = at < head_.size() ? head_[size_t(at)]
                         : at >= size_ - tail_.size() ? tail_[size_t(at - (size_ - tail_.size()))] : '\0';
            }
            return true;
        }

    private:
        std::string head_, tail_;
        uint64_t size_;
    } source(head, tail, fileSize);

    ScratchFolder scratch;
    auto files = openFolder(scratch.out());
    RecordingHost host;
    EXPECT_EQ(uz::extractArchive(source, files.get(), host, launcherSettings()), UZ_ERR_DAMAGED_ARCHIVE)
        << host.allText();
    // The one real record is followed by zero bytes where the next record should start, and the
    // message must speak of a wrong signature.
    EXPECT_NE(host.allText().find("wrong signature"), std::string::npos) << host.allText();
}

// ---------------------------------------------------------------- texts for the caller

bool hasControlByte(const std::string& text) {
    // True for any byte below 0x20 and for 0x7F.
    return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) == 0x7f; });
}

// What the caller is shown: every message short, its own chunk, with no byte
// below 0x20 or 0x7F but the line break that ends it; every name handed to a
// callback (the entry confirmed, the listing, the password request) the same.
struct ShownCase {
    const char* label;
    std::function<std::vector<TestEntry>()> entries;
    int code;
    std::string says;  // a text that the messages hold
};

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

// The archive is extracted, then listed into the same folder with a second host. Every printed
// chunk must be at most 400 bytes and end in a line break with no control byte before it. No name
// handed to a callback, in either run, may hold a control byte.
TEST_P(ShownTextTest, EveryTextIsShortAndALineOfItsOwn) {
    const std::string bytes = buildZip(GetParam().entries()).bytes;
    ScratchFolder scratch;
    RecordingHost host, lister;
    host.passwordAnswers = lister.passwordAnswers = {"morvekaln"};
    EXPECT_EQ(extractBytes(bytes, scratch.out(), host), GetParam().code) << host.allText();
    EXPECT_NE(host.allText().find(GetParam().says), std::string::npos) << host.allText();
    for (const std::string& chunk : host.printed) {
        EXPECT_LE(chunk.size(), 400u) << chunk;
        EXPECT_EQ(chunk.back(), '\n');
        EXPECT_FALSE(hasControlByte(chunk.substr(0, chunk.size() - 1))) << chunk;
    }
    uz::Settings listing = launcherSettings();
    listing.listOnly = true;
    extractBytes(bytes, scratch.out(), lister, listing);
    std::vector<std::string> names = host.confirmed;
    for (const auto* list : {&host.passwordPrompts, &host.passwordNames, &lister.confirmed})
        names.insert(names.end(), list->begin(), list->end());
    for (const uz::ListingLine& line : lister.listing) names.push_back(line.name);
    // The listing must have one line per entry, whatever failed during extraction.
    EXPECT_EQ(lister.listing.size(), GetParam().entries().size());
    for (const std::string& name : names) EXPECT_FALSE(hasControlByte(name)) << name;
}

// A copy of good.txt under another name, encrypted when a password is given.
TestEntry namedEntry(const std::string& name, const std::string& password = "") {
    TestEntry e = goodEntry();
    e.name = name;
    e.password = password;
    return e;
}

// An entry whose CRC fails, so that its name is shown in a message.
TestEntry damagedEntry(const std::string& utf8Name) {
    TestEntry e = namedEntry(utf8Name);
    e.utf8 = true;
    e.crc = 7;
    return e;
}

std::string repeated(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

std::vector<ShownCase> shownCases() {
    return {
        // A file whose name runs to 15 components of 255 bytes, then two entries below it.
        ShownCase{"LongPathInTheWay",
                  [] {
                      std::string path;
                      // Fifteen components of 255 bytes, each of its own letter, make 3,839 bytes
                      // in all with the slashes.
                      for (int i = 0; i < 15; ++i) path += (i ? "/" : "") + std::string(255, char('a' + i));
                      // The file at that path comes first, so both entries below it find it in the
                      // way.
                      return std::vector<TestEntry>{namedEntry(path), namedEntry(path + "/x.txt"),
                                                    namedEntry(path + "/x.txt"), goodEntry()};
                  },
                  UZ_ERR_WRITE, "is in the way"},
        ShownCase{"NulInAName",
                  [] { return std::vector<TestEntry>{namedEntry(std::string("a\0b.txt", 7)), goodEntry()}; },
                  UZ_ERR_UNSAFE_NAME, "Refused the name a?b.txt: it contains a character that Windows forbids"},
        ShownCase{"LineBreakInAName",
                  [] { return std::vector<TestEntry>{namedEntry("x\nExtracted 2 entries from SESSION1.zip."), goodEntry()}; },
                  UZ_ERR_UNSAFE_NAME, "Refused the name x?Extracted 2 entries from SESSION1.zip.: it contains"},
        ShownCase{"EscapeInAName",
                  [] { return std::vector<TestEntry>{namedEntry("\x1b[2J\rnews.txt"), goodEntry()}; },
                  UZ_ERR_UNSAFE_NAME, "Refused the name ?[2J?news.txt"},
        // DEL is allowed in file names: the file is written, its name is only shown with '?'.
        ShownCase{"DeleteInAnEncryptedName",
                  [] { return std::vector<TestEntry>{namedEntry("rub\x7fout.txt", "morvekaln"), goodEntry()}; },
                  UZ_OK, "Extracted 2 entries"},
        // 121 bytes: the cut at 120 would split the last "é", so the whole character goes.
        ShownCase{"LongNameCutBetweenCharacters",
                  [] { return std::vector<TestEntry>{damagedEntry("a" + repeated("\xc3\xa9", 60)), goodEntry()}; },
                  UZ_ERR_DAMAGED_ENTRY, "Damaged entry a" + repeated("\xc3\xa9", 59) + "...: its CRC"},
        // Exactly 120 bytes: nothing is cut, so nothing says so.
        ShownCase{"NameOfExactly120Bytes",
                  [] { return std::vector<TestEntry>{damagedEntry(std::string(116, 'n') + ".txt"), goodEntry()}; },
                  UZ_ERR_DAMAGED_ENTRY, "Damaged entry " + std::string(116, 'n') + ".txt: its CRC"}};
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownTextTest, ::testing::ValuesIn(shownCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// With UNZIP32_WRITE_CORPUS set, writes every hostile case, the archives of
// the texts shown to the caller and a few sound archives as the fuzzer's
// regression corpus (unzip32/fuzz/corpus).
TEST(HostileArchive, DISABLED_WritesTheFuzzCorpus) {
    // Skipped unless the variable names a folder; the DISABLED_ prefix also keeps it out of
    // ordinary runs.
    const char* folder = std::getenv("UNZIP32_WRITE_CORPUS");
    if (!folder) GTEST_SKIP() << "UNZIP32_WRITE_CORPUS is not set";
    for (const HostileCase& c : hostileCases())
        writeFile(fs::path(folder) / (std::string("hostile-") + c.label + ".zip"), c.build());
    for (const ShownCase& c : shownCases())
        writeFile(fs::path(folder) / (std::string("shown-") + c.label + ".zip"), buildZip(c.entries()).bytes);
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
    // The same entries again, now with Zip64 extras and a Zip64 end record.
    for (TestEntry& e : sound) e.zip64 = true;
    ArchiveOptions zip64;
    zip64.zip64End = true;
    writeFile(fs::path(folder) / "sound-zip64.zip", buildZip(sound, zip64).bytes);
}

// The comment holds a leading CRLF, an escape sequence and a NUL. The expected text drops the
// leading break, keeps the inner CRLF, shows the escape and the NUL as '?', and ends with an extra
// line break.
TEST(Messages, TheCommentKeepsItsOwnLineBreaksAndShowsOtherControlBytes) {
    ArchiveOptions options;
    static const char comment[] = "\r\nWelcome\r\nto the\x1b[31m course\0!\n";
    // Subtracting one from sizeof comment keeps the embedded NUL and drops only the literal's
    // terminator.
    options.comment = std::string(comment, sizeof comment - 1);
    ScratchFolder scratch;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.displayComment = true;
    EXPECT_EQ(extractBytes(basicArchive(options), scratch.out(), host, settings), UZ_OK);
    ASSERT_FALSE(host.printed.empty());
    EXPECT_EQ(host.printed[0], "Welcome\r\nto the?[31m course?!\n\n");
}

// ---------------------------------------------------------------- the file layer's temporary files

// The temporary name that the file layer gives the next file it creates:
// made by creating one and reading its name, then counted on by one.
std::string nextTemporaryName(uz::FileSystem& files, const fs::path& folder) {
    // Creates probe.bin in a folder expected to be empty, reads the one name found there, which is
    // the uncommitted temporary, then gives the output up. An error from createFile gives an empty
    // string.
    std::unique_ptr<uz::OutputFile> probe;
    if (files.createFile("probe.bin", probe)) return "";
    std::string name;
    for (const auto& item : fs::directory_iterator(folder)) name = utf8Of(item.path().filename());
    probe.reset();
    // The number after the last dash goes up by one, e.g. ~uz1234-7.part gives ~uz1234-8.part on
    // Windows.
    const size_t dash = name.rfind('-');
    size_t end = dash + 1;
    while (end < name.size() && std::isdigit(uint8_t(name[end]))) ++end;
    return name.substr(0, dash + 1) + std::to_string(std::stoull(name.substr(dash + 1, end - dash - 1)) + 1) +
           name.substr(end);
}

// An entry named as another entry's temporary file, written while that one is
// still being written, never puts its bytes under the other entry's name.
TEST(TemporaryFiles, AnEntryNamedLikeAnotherEntrysTemporaryFileNeverReplacesItsData) {
    // victim.bin is 8 MiB and stored, and the intruder takes the temporary name that the next
    // createFile would pick, which is victim's own. Whatever code the call returns, victim.bin
    // must hold its own bytes.
    ScratchFolder scratch;
    auto files = openFolder(scratch.out());
    const std::string temporary = nextTemporaryName(*files, scratch.out());
    ASSERT_TRUE(isTemporaryName(temporary)) << temporary;
    TestEntry victim = goodEntry(), intruder = goodEntry();
    victim.name = "victim.bin";
    victim.data = sampleData(8 * 1024 * 1024, 21);  // long in the writing
    victim.method = 0;
    intruder.name = temporary;
    intruder.data = "the intruder's bytes";
    intruder.method = 0;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.threads = 1;  // one worker keeps both in flight, the intruder finishing first
    const int code = extractInto(buildZip({victim, intruder}).bytes, *files, host, settings);
    EXPECT_TRUE(readFile(scratch.out() / "victim.bin") == victim.data) << "the victim has other bytes";
#ifdef _WIN32
    // Windows refuses to replace a file that is open.
    EXPECT_EQ(code, UZ_ERR_WRITE) << host.allText();
#else
    // No entry can take a temporary name: the name checks refuse it.
    EXPECT_EQ(code, UZ_ERR_UNSAFE_NAME) << host.allText();
    EXPECT_FALSE(fs::exists(scratch.out() / pathFromUtf8(temporary)));
#endif
}

// Memory may run out at any allocation while the file layer makes a file:
// each one fails in turn, until the making runs to its end without meeting
// the failure. Whatever failed, its folder is empty once the file (if one
// was made) is given up.
TEST(TemporaryFiles, MemoryRunningOutWhileAFileIsMadeLeavesNothing) {
    // Each round arms the failure one allocation later than the round before, in a folder of its
    // own. The loop stops at the first round whose createFile ran without meeting the failure.
    ScratchFolder scratch;
    auto files = openFolder(scratch.out());
    ASSERT_TRUE(files);
    for (long skipped = 0;; ++skipped) {
        ASSERT_LT(skipped, 1000) << "the making never ends without an allocation failing";
        const std::string folder = "after" + std::to_string(skipped);
        // The folder is made before arming, so its own allocations are not counted.
        fs::create_directories(scratch.out() / folder);
        std::unique_ptr<uz::OutputFile> file;
        bool failed = false;
        {
            FailingAllocation failing(skipped);
            try {
                // A bad_alloc may escape createFile; either way the output, if one was made, is
                // destroyed below.
                files->createFile(folder + "/lesson.bin", file);
            } catch (const std::bad_alloc&) {
            }
            failed = failing.failed();
        }
        // Giving the output up must remove its temporary file and leave the folder empty.
        file.reset();
        EXPECT_TRUE(readTree(scratch.out() / folder).empty()) << "left behind after a failure at allocation " << skipped;
        if (!failed) break;
    }
}

// The same for a whole call, each of its allocations failing in turn (with no
// workers, all of them on this thread): the call gives 14 and a message, and
// no temporary file stays, wherever memory ran out.
TEST(TemporaryFiles, MemoryRunningOutAnywhereInACallLeavesNoTemporaryFile) {
    // Three entries: one in dir, one of 70,000 bytes, and one encrypted in dir/sub.
    TestEntry a = goodEntry(), b = goodEntry(), c = goodEntry();
    a.name = "dir/a.txt";
    b.name = "b.bin";
    b.data = sampleData(70000, 3);  // more than one chunk
    c.name = "dir/sub/c.txt";
    c.password = "morvekaln";
    const std::string bytes = buildZip({a, b, c}).bytes;
    ScratchFolder scratch;
    for (long skipped = 0;; ++skipped) {
        ASSERT_LT(skipped, 5000) << "the call never ends without an allocation failing";
        const fs::path out = scratch.out() / ("after" + std::to_string(skipped));
        auto files = openFolder(out);
        MemorySource source(bytes);
        RecordingHost host;
        host.passwordAnswers = {"morvekaln"};
        uz::Settings settings = launcherSettings();
        // With no workers, every allocation happens on this thread, where the thread-local count
        // applies.
        settings.threads = 0;
        int code = -1;
        bool failed = false;
        {
            FailingAllocation failing(skipped);
            code = uz::extractArchive(source, files.get(), host, settings);
            failed = failing.failed();
        }
        for (const auto& [path, content] : readTree(out))
            EXPECT_FALSE(isTemporaryName(path)) << path << " left behind after a failure at allocation " << skipped;
        // The first round that ran to its end must succeed; every earlier round must give
        // UZ_ERR_NO_MEMORY and a message.
        if (!failed) {
            EXPECT_EQ(code, UZ_OK) << host.allText();
            break;
        }
        EXPECT_EQ(code, UZ_ERR_NO_MEMORY) << "a failure at allocation " << skipped << ": " << host.allText();
        EXPECT_FALSE(host.allText().empty()) << "a failure at allocation " << skipped;
    }
}

// ---------------------------------------------------------------- modes

TEST(Modes, ListingGivesOneLinePerEntryAndWritesNothing) {
    TestEntry a = goodEntry(), b = goodEntry();
    b.name = "dir/secret.bin";
    b.data = std::string(1000, 'z');
    b.password = "pw";
    // DOS dates keep the year since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in
    // bits 0 to 4, here 45, 3 and 14. DOS times keep the hour from bit 11 and the minute from bit
    // 5.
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
    // A thousand z bytes deflate to a small fraction of their size.
    EXPECT_GT(line.ratioPercent, 90);
    EXPECT_EQ(host.confirmed.size(), 2u);
    // Listing must not ask for a password, even for an encrypted entry.
    EXPECT_TRUE(host.passwordPrompts.empty());
    EXPECT_TRUE(readTree(scratch.out()).empty());
}

TEST(Modes, TheListingRatioStaysInItsColumnWhateverTheSizes) {
    struct RatioCase {
        const char* name;
        uint64_t size;
        size_t stored;  // bytes of data in the archive
        int ratio;
    };
    // The expected ratio is the saving as a percentage of the size. For example, 1000 bytes stored
    // in 100 gives 90, and 100 bytes stored in 300 gives -200. Growth beyond that is shown as
    // -999, an empty entry as 0, and a size of 2^64 - 1 as 100.
    const RatioCase cases[] = {{"saved90.bin", 1000, 100, 90},      {"grew.bin", 100, 300, -200},
                               {"grew-far.bin", 100, 5000, -999},   {"one-byte.bin", 1, 22'000'000, -999},
                               {"empty.bin", 0, 10, 0},             {"huge.bin", UINT64_MAX, 10, 100}};
    std::vector<TestEntry> entries;
    for (const RatioCase& c : cases) {
        TestEntry e;
        e.name = c.name;
        e.method = 0;
        e.zip64 = true;
        e.payload = std::string(c.stored, 'x');
        e.declaredSize = c.size;
        entries.push_back(e);
    }
    ScratchFolder scratch;
    RecordingHost host;
    uz::Settings settings = launcherSettings();
    settings.listOnly = true;
    EXPECT_EQ(extractBytes(buildZip(entries).bytes, scratch.out(), host, settings), UZ_OK) << host.allText();
    ASSERT_EQ(host.listing.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(host.listing[i].ratioPercent, cases[i].ratio) << cases[i].name;
}

// Testing an encrypted archive must succeed, and testing one with a CRC fault must give
// UZ_ERR_DAMAGED_ENTRY; neither run writes a file.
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

// With folders off, the folder entry x/ creates nothing, and a.txt and b.txt land side by side in
// the root.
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

// *.txt selects a.txt and c.txt, then c* excludes c.txt, so only a.txt is written and confirmed.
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

// Levels 0 and 1 print nothing on success and level 2 prints one chunk; verbose 1 gives three
// chunks.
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

// A file named dir blocks dir/a.txt. The call gives UZ_ERR_WRITE, the file keeps its text, and
// good.txt is still written.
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
