// The extraction object against the stand-in library: defaults, the stored
// form of its options, the narrowing of its numbers and its path arguments.
#include <gtest/gtest.h>

#include <functional>

#include "CGUnzipFiles.h"
#include "CodeModule.h"
#include "archive_test_support.h"
#include "rt_error.h"

namespace {

using namespace archive_test;

TEST(CGUnzipFiles, ANewObjectHasTheDefaultsAndHandsThemOn) {
    CGUnzipFiles unzip;
    EXPECT_EQ(unzip.MessageLevel(), 2);
    EXPECT_TRUE(unzip.HonorDirectories());
    EXPECT_TRUE(unzip.OverWriteFiles());
    EXPECT_TRUE(unzip.CaseSensitive());
    for (bool on : {unzip.ExtractNewer(), unzip.SpaceToUnderScore(), unzip.PromptOverwrite(), unzip.WriteToStdOut(),
                    unzip.TestZip(), unzip.ExtractOnlyNewer(), unzip.DisplayComment(), unzip.ConvertCRtoCRLF(),
                    unzip.Verbose()})
        EXPECT_FALSE(on);
    EXPECT_EQ(unzip.ExtractList(), 0);
    EXPECT_EQ(unzip.Privilege(), 0);
    EXPECT_EQ(unzip.ZipFileName(), L"");
    EXPECT_EQ(unzip.ExtractDir(), L"");

    // As the launcher uses it.
    unzip.SetZipFileName(L"C:\\users\\Temp\\SESSION1.zip");
    unzip.SetExtractDir(L"C:\\users\\Temp\\");
    unzip.SetOverWriteFiles(true);
    unzip.SetHonorDirectories(true);
    const FakeLogRecord& log = Script({});
    // Empty arguments leave the stored paths in force, so the library receives the properties set
    // just above.
    EXPECT_EQ(unzip.Unzip(L"", L""), 0);
    // Field 3 carries message level 2, and fields 9, 10 and 13 carry HonorDirectories,
    // OverWriteFiles and CaseSensitive, matching the index table of the next test.
    EXPECT_EQ(OptionFields(log), (std::array<int32_t, 15>{0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_STREQ(log.archivePath, "C:\\users\\Temp\\SESSION1.zip");
    EXPECT_STREQ(log.extractFolder, "C:\\users\\Temp\\");
}

// Pairs a setter and getter with the option-record field they fill. Member pointers convert to
// std::function, which calls them with the object as the first argument.
struct OnOffOption {
    const char* name;
    std::function<void(CGUnzipFiles&, bool)> write;
    std::function<bool(const CGUnzipFiles&)> read;
    int field;  // index in the option record
};

TEST(CGUnzipFiles, OnOffOptionsAreStoredAsOneOrZero) {
    const OnOffOption options[] = {
        {"ExtractNewer", &CGUnzipFiles::SetExtractNewer, &CGUnzipFiles::ExtractNewer, 7},
        {"SpaceToUnderScore", &CGUnzipFiles::SetSpaceToUnderScore, &CGUnzipFiles::SpaceToUnderScore, 1},
        {"PromptOverwrite", &CGUnzipFiles::SetPromptOverwrite, &CGUnzipFiles::PromptOverwrite, 2},
        {"WriteToStdOut", &CGUnzipFiles::SetWriteToStdOut, &CGUnzipFiles::WriteToStdOut, 4},
        {"TestZip", &CGUnzipFiles::SetTestZip, &CGUnzipFiles::TestZip, 5},
        {"ExtractOnlyNewer", &CGUnzipFiles::SetExtractOnlyNewer, &CGUnzipFiles::ExtractOnlyNewer, 0},
        {"DisplayComment", &CGUnzipFiles::SetDisplayComment, &CGUnzipFiles::DisplayComment, 8},
        {"HonorDirectories", &CGUnzipFiles::SetHonorDirectories, &CGUnzipFiles::HonorDirectories, 9},
        {"OverWriteFiles", &CGUnzipFiles::SetOverWriteFiles, &CGUnzipFiles::OverWriteFiles, 10},
        {"ConvertCRtoCRLF", &CGUnzipFiles::SetConvertCRtoCRLF, &CGUnzipFiles::ConvertCRtoCRLF, 11},
        {"Verbose", &CGUnzipFiles::SetVerbose, &CGUnzipFiles::Verbose, 12},
        {"CaseSensitive", &CGUnzipFiles::SetCaseSensitive, &CGUnzipFiles::CaseSensitive, 13},
    };
    for (const OnOffOption& o : options) {
        CGUnzipFiles unzip;
        // On, off, then on again checks both changes, and that each Unzip reads the current value
        // rather than one kept from an earlier call.
        for (bool on : {true, false, true}) {
            o.write(unzip, on);
            EXPECT_EQ(o.read(unzip), on) << o.name;
            const FakeLogRecord& log = Script({});
            unzip.Unzip(L"", L"");
            EXPECT_EQ(OptionFields(log)[o.field], on ? 1 : 0) << o.name << " " << on;
        }
    }
}

TEST(CGUnzipFiles, NumbersOutsideSixteenBitsOverflowWithoutCallingTheLibrary) {
    struct NumberOption {
        const char* name;
        void (CGUnzipFiles::*write)(int32_t);
        int32_t (CGUnzipFiles::*read)() const;
        int field;
    };
    const NumberOption options[] = {
        {"MessageLevel", &CGUnzipFiles::SetMessageLevel, &CGUnzipFiles::MessageLevel, 3},
        {"ExtractList", &CGUnzipFiles::SetExtractList, &CGUnzipFiles::ExtractList, 6},
        {"Privilege", &CGUnzipFiles::SetPrivilege, &CGUnzipFiles::Privilege, 14},
    };
    struct Bound {
        int32_t value;
        bool fits;
    };
    // -32768 and 32767 are the ends of the 16-bit signed range; one past either end must overflow.
    const Bound bounds[] = {{-32768, true}, {32767, true}, {32768, false}, {-32769, false}};
    for (const NumberOption& o : options) {
        for (const Bound& b : bounds) {
            // An earlier extraction prints "before", so the failing call can be shown to leave the
            // last message unchanged.
            Script({Print("before")});
            CGUnzipFiles().Unzip(L"", L"");

            CGUnzipFiles unzip;
            (unzip.*o.write)(b.value);
            EXPECT_EQ((unzip.*o.read)(), b.value) << o.name;
            const FakeLogRecord& log = Script({Print("during")});
            try {
                // Passing a new archive name shows the argument is stored before the range check,
                // since it remains after an overflow too.
                unzip.Unzip(L"new.zip", L"");
                EXPECT_TRUE(b.fits) << o.name << " " << b.value;
                EXPECT_EQ(OptionFields(log)[o.field], b.value) << o.name;
            } catch (const rt::RuntimeError& e) {
                EXPECT_FALSE(b.fits) << o.name << " " << b.value;
                EXPECT_EQ(e.number(), 6);
                EXPECT_EQ(e.description(), L"Overflow");
                EXPECT_EQ(e.source(), L"CGUnZipFiles::Unzip");
                // Neither UzpVersion2 nor Wiz_SingleEntryUnzip ran, so the overflow is raised
                // before the library is called at all.
                EXPECT_EQ(log.versionCalls + log.unzipCalls, 0) << o.name;
                EXPECT_EQ(unzip.GetLastMessage(), L"before");
            }
            EXPECT_EQ(unzip.ZipFileName(), L"new.zip");  // the replacement stays either way
            EXPECT_EQ((unzip.*o.read)(), b.value) << o.name;
        }
    }
}

TEST(CGUnzipFiles, ANonEmptyArgumentReplacesItsPropertyForGood) {
    CGUnzipFiles unzip;
    unzip.SetExtractDir(L"C:\\target");
    const FakeLogRecord& log = Script({});
    unzip.Unzip(L"C:\\first.zip", L"");
    EXPECT_STREQ(log.archivePath, "C:\\first.zip");
    EXPECT_STREQ(log.extractFolder, "C:\\target");
    EXPECT_EQ(unzip.ZipFileName(), L"C:\\first.zip");

    // FakeLog always returns the library's single record, which FakeScript clears, so log from
    // above now reflects the second call.
    Script({});
    // An empty archive argument keeps C:\first.zip, while the non-empty folder argument replaces
    // the target for later calls as well.
    unzip.Unzip(L"", L"C:\\other");
    EXPECT_STREQ(log.archivePath, "C:\\first.zip");
    EXPECT_STREQ(log.extractFolder, "C:\\other");
    EXPECT_EQ(unzip.ExtractDir(), L"C:\\other");
}

TEST(CGUnzipFiles, EmptyPathsStillReachTheLibrary) {
    // The scripted result comes back from Unzip unchanged. The empty paths arrive as empty
    // strings, since a null pointer would be logged as "<null>".
    const FakeLogRecord& log = Script({}, UZ_ERR_BAD_CALL);
    EXPECT_EQ(CGUnzipFiles().Unzip(L"", L""), UZ_ERR_BAD_CALL);
    EXPECT_EQ(log.unzipCalls, 1);
    EXPECT_STREQ(log.archivePath, "");
    EXPECT_STREQ(log.extractFolder, "");
}

TEST(CGUnzipFiles, GetLastMessageIsTheLatestExtractionThroughAnyObject) {
    CGUnzipFiles first, second;
    Script({Print("from the first")});
    first.Unzip(L"a.zip", L"");
    // The last message is shared by all objects: text printed during the first object's extraction
    // is read through the second.
    EXPECT_EQ(second.GetLastMessage(), L"from the first");

    Script({Print("from the second")});
    second.Unzip(L"b.zip", L"");
    EXPECT_EQ(first.GetLastMessage(), L"from the second");
    EXPECT_EQ(second.GetLastMessage(), L"from the second");
}

}  // namespace
