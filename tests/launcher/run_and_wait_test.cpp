// RunAndWait on real processes: the test program runs copies of itself as the
// started program.
#include <gtest/gtest.h>

#include <string>

#include "modGen.h"
#include "qox_test_support.h"

namespace {

const wchar_t kChildExit[] = L"QOX_RUNANDWAIT_CHILD_EXIT";
const wchar_t kChildRecord[] = L"QOX_RUNANDWAIT_CHILD_RECORD";

// The started program: with the child variables set, a copy of this test
// program records what it was started as and ends at once with the given
// code, before any test runs. The command line that RunAndWait gives is the
// bare path, which no test framework should read as arguments.
const bool kChildRan = [] {
    wchar_t code[32];
    if (GetEnvironmentVariableW(kChildExit, code, 32) == 0) return false;
    wchar_t record[1024];
    if (GetEnvironmentVariableW(kChildRecord, record, 1024) > 0) {
        std::string line = std::string("exe=") + [] {
            char exe[1024];
            DWORD n = GetModuleFileNameA(nullptr, exe, 1024);
            return std::string(exe, n);
        }() + "\ncmd=" + GetCommandLineA() + "\n";
        qox::test::WriteFileBytes(record, line);
    }
    ExitProcess(static_cast<UINT>(wcstoul(code, nullptr, 10)));
}();

class RunAndWaitTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetEnvironmentVariableW(kChildExit, nullptr);
        SetEnvironmentVariableW(kChildRecord, nullptr);
    }
    // Copies this test program to a path and makes the copy end with `code`.
    std::wstring PlaceChild(const std::wstring& path, unsigned code) {
        EXPECT_TRUE(CopyFileW(qox::test::ThisExe().c_str(), path.c_str(), FALSE));
        SetEnvironmentVariableW(kChildExit, std::to_wstring(code).c_str());
        return path;
    }
    qox::test::ScratchDir dir;
};

TEST_F(RunAndWaitTest, ReturnsTheExitCodeOfTheProgramItWaitedFor) {
    const struct {
        unsigned code;
        int32_t expected;
    } cases[] = {{0, 0}, {7, 7}, {259, 259}, {0xFFFFFFFFu, -1}, {0x80000000u, INT32_MIN}};
    for (const auto& c : cases) {
        std::wstring exe = PlaceChild(dir / L"child.exe", c.code);
        EXPECT_EQ(modGen::RunAndWait(exe), c.expected) << c.code;
        // A program that itself ends with -1 was still started.
        bool started = false;
        EXPECT_EQ(modGen::RunAndWait(exe, &started), c.expected) << c.code;
        EXPECT_TRUE(started) << c.code;
    }
}

TEST_F(RunAndWaitTest, AProgramThatCannotStartGivesMinusOneAtOnce) {
    const std::wstring cases[] = {dir / L"missing.exe", dir.path(), dir / L"notes.txt"};
    qox::test::WriteFileBytes(dir / L"notes.txt", "not a program");
    for (const auto& path : cases) {
        EXPECT_EQ(modGen::RunAndWait(path), -1) << path;
        bool started = true;
        EXPECT_EQ(modGen::RunAndWait(path, &started), -1) << path;
        EXPECT_FALSE(started) << path;
    }
}

// The Windows loader ends a process whose program cannot run with a status of
// its own; such a program was not started. One that ran and crashed was.
TEST_F(RunAndWaitTest, AProcessThatTheLoaderEndedWasNotStartedAndOneThatCrashedWas) {
    const struct {
        const char* what;
        unsigned code;
        bool started;
    } cases[] = {
        {"a missing library", 0xC0000135u, false},
        {"a missing entry point", 0xC0000139u, false},
        {"a bad image", 0xC000007Bu, false},
        {"a library whose start failed", 0xC0000142u, false},
        {"an access violation", 0xC0000005u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring exe = PlaceChild(dir / L"child.exe", c.code);
        bool started = !c.started;
        EXPECT_EQ(modGen::RunAndWait(exe, &started), static_cast<int32_t>(c.code));
        EXPECT_EQ(started, c.started);
    }

    // The real thing: a program that imports from a library not beside it.
    const std::wstring needsLibrary = qox::test::BuildDir() + L"\\tests\\support\\needs_library\\SESSION1\\main.exe";
    ASSERT_TRUE(qox::test::PathExists(needsLibrary));
    bool started = true;
    EXPECT_EQ(modGen::RunAndWait(needsLibrary, &started), static_cast<int32_t>(0xC0000135u));
    EXPECT_FALSE(started);
}

TEST_F(RunAndWaitTest, RunsExactlyThePathWithSpacesWithThePathAsItsCommandLine) {
    // A decoy whose name matches the path before its space must not run.
    std::wstring decoy = dir / L"my.exe";
    ASSERT_TRUE(CopyFileW(qox::test::ThisExe().c_str(), decoy.c_str(), FALSE));
    CreateDirectoryW((dir / L"my dir").c_str(), nullptr);
    std::wstring exe = PlaceChild(dir / L"my dir\\main.exe", 3);
    std::wstring record = dir / L"record.txt";
    SetEnvironmentVariableW(kChildRecord, record.c_str());

    EXPECT_EQ(modGen::RunAndWait(exe), 3);
    std::string text = qox::test::ReadFileBytes(record);
    std::string exeAnsi(exe.begin(), exe.end());
    EXPECT_NE(text.find("exe=" + exeAnsi + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cmd=" + exeAnsi + "\n"), std::string::npos) << text;
}

}  // namespace
