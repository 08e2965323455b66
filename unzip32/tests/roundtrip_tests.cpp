// Round trips against archives that 7-Zip (and Python's zipfile) made at test
// time from known trees: what the library extracts must equal the tree byte
// for byte. The archives come from make-fixtures.sh through UNZIP32_FIXTURES.
#include <gtest/gtest.h>

#include <chrono>

#include "test_support.h"
#include "unzip32.h"

namespace uztest {
namespace {

// Returns an empty path when UNZIP32_FIXTURES is unset, which each fixture's SetUp turns into a
// skip. The text goes through pathFromUtf8 so non-ASCII folder names keep their meaning; on
// Windows "/srv/fx" becomes "Z:/srv/fx".
fs::path fixtures() {
    const char* folder = std::getenv("UNZIP32_FIXTURES");
    if (!folder) return {};
    std::string path = folder;
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;  // Wine shows the Linux tree as drive Z:
#endif
    return pathFromUtf8(path);
}

// One fixture: the archive file, the tree it must reproduce, and whether it asks for a password
// once.
struct ArchiveCase {
    const char* file;
    const char* tree;
    bool encrypted;
};

class SevenZipRoundTrip : public ::testing::TestWithParam<ArchiveCase> {
protected:
    void SetUp() override {
        if (fixtures().empty()) GTEST_SKIP() << "UNZIP32_FIXTURES is not set";
    }
};

// Drives uz::extractArchive directly with the platform's archive and folder layers, without the
// DLL. A single password answer serves every prompt because RecordingHost repeats its last answer.
TEST_P(SevenZipRoundTrip, ExtractsTheTreeByteForByte) {
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = {"morvekaln"};
    auto source = openArchive(fixtures() / GetParam().file);
    ASSERT_TRUE(source);
    auto files = openFolder(scratch.out());
    EXPECT_EQ(uz::extractArchive(*source, files.get(), host, launcherSettings()), UZ_OK) << host.allText();
    EXPECT_EQ(host.passwordPrompts.size(), GetParam().encrypted ? 1u : 0u);
    auto expected = readTree(fixtures() / GetParam().tree);
    auto actual = readTree(scratch.out());
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
    // Files take the entry's time (the trees were made with an even second).
    auto stamp = fs::last_write_time(scratch.out() / "readme.txt");
    auto want = fs::last_write_time(fixtures() / GetParam().tree / "readme.txt");
    // DOS times store only even seconds, so up to two seconds of difference is accepted.
    EXPECT_LE(std::chrono::abs(stamp - want), std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(SevenZip, SevenZipRoundTrip,
                         ::testing::Values(ArchiveCase{"plain.zip", "tree", false},
                                           ArchiveCase{"stored.zip", "tree", false},
                                           ArchiveCase{"crypt.zip", "tree", true},
                                           ArchiveCase{"crypt-stored.zip", "tree", true},
                                           ArchiveCase{"descriptor.zip", "tree", false}),
                         [](const auto& info) {
                             // Test names take the part before the first dot, e.g. "plain.zip"
                             // gives "plain". "crypt-stored" is spelled "cryptStored" because a
                             // hyphen is not allowed in a test name.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.')) == "crypt-stored" ? std::string("cryptStored")
                                                                                       : name.substr(0, name.find('.'));
                         });

class SevenZipArchive : public ::testing::Test {
protected:
    void SetUp() override {
        if (fixtures().empty()) GTEST_SKIP() << "UNZIP32_FIXTURES is not set";
    }
    // Returns -1 when the archive cannot be opened, so the caller's comparison with a UZ code
    // fails instead of the test dereferencing null.
    int run(const char* file, uz::Settings settings, RecordingHost& host, const fs::path& out) {
        auto source = openArchive(fixtures() / file);
        if (!source) return -1;
        auto files = openFolder(out);
        return uz::extractArchive(*source, files.get(), host, settings);
    }
};

TEST_F(SevenZipArchive, WrongPasswordWritesNoFileAndSaysSo) {
    ScratchFolder scratch;
    RecordingHost host;
    host.passwordAnswers = {"not-the-password"};
    EXPECT_EQ(run("crypt.zip", launcherSettings(), host, scratch.out()), UZ_ERR_BAD_PASSWORD);
    // Up to two prompts are allowed for the wrong answer, and only folders, whose keys end in '/',
    // may remain.
    EXPECT_LE(host.passwordPrompts.size(), 2u);
    for (const auto& [path, content] : readTree(scratch.out())) EXPECT_EQ(path.back(), '/') << path;
    EXPECT_NE(host.allText().find("password"), std::string::npos);
    EXPECT_LT(host.allText().size(), 1500u);
}

TEST_F(SevenZipArchive, Zip64ArchiveListsTestsAndExtractsEveryEntry) {
    const size_t files = 65600;
    RecordingHost lister;
    uz::Settings settings = launcherSettings();
    settings.listOnly = true;
    ScratchFolder scratch;
    EXPECT_EQ(run("zip64-many.zip", settings, lister, scratch.out()), UZ_OK);
    size_t fileLines = 0;
    // Counts only rows whose name does not end in '/', i.e. files, and all 65600 must be found.
    for (const auto& line : lister.listing) fileLines += line.name.back() != '/';
    EXPECT_EQ(fileLines, files);

    RecordingHost tester;
    settings = launcherSettings();
    // testOnly reads every entry but writes nothing, so the output folder stays empty until the
    // extraction pass fills it.
    settings.testOnly = true;
    EXPECT_EQ(run("zip64-many.zip", settings, tester, scratch.out()), UZ_OK) << tester.allText();
    EXPECT_TRUE(readTree(scratch.out()).empty());

#ifndef _WIN32  // Creating 65,600 files under Wine takes minutes; the DLL test covers extraction there.
    RecordingHost extractor;
    EXPECT_EQ(run("zip64-many.zip", launcherSettings(), extractor, scratch.out()), UZ_OK) << extractor.allText();
    EXPECT_TRUE(readTree(scratch.out()) == readTree(fixtures() / "many"));
#endif
}

}  // namespace
}  // namespace uztest
