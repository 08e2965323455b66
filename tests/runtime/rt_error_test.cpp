/*
 * Checks the run time's errors. Raise fills in the number, the source and the run time's own
 * description for that number. RaiseAgain rethrows with a new source only. ResumeNext and
 * ResumeNextCondition catch an error and record it in the shared Err record. A copy of this
 * program, started on its disabled child test, shows the run time's fatal message box and ends
 * with a nonzero code. The message box is answered by a BoxAnswerer.
 */
#include <gtest/gtest.h>

#include "app.h"
#include "qox_test_support.h"
#include "rt_error.h"

namespace {

TEST(RunTimeErrors, RaiseCarriesNumberSourceAndTheRunTimesDescription) {
    try {
        rt::Raise(rt::kErrFileNotFound, L"Here");
        // Reached only if Raise returned instead of throwing.
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.source(), L"Here");
        EXPECT_EQ(e.description(), L"File not found");
    }
}

TEST(RunTimeErrors, RaiseAgainChangesOnlyTheSource) {
    try {
        try {
            rt::Raise(6, L"Inner", L"Overflow");
        } catch (const rt::RuntimeError& e) {
            rt::RaiseAgain(e, L"Outer");
        }
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 6);
        EXPECT_EQ(e.source(), L"Outer");
        EXPECT_EQ(e.description(), L"Overflow");
    }
}

TEST(RunTimeErrors, ResumeNextSkipsTheFailingStatementAndRecordsIt) {
    // Err() is shared state, so it is cleared first. After the second, successful ResumeNext it
    // still holds 70, so a statement that succeeds does not reset it.
    rt::Err().Clear();
    int reached = 0;
    rt::ResumeNext([] { rt::Raise(70); });
    rt::ResumeNext([&] { ++reached; });
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(rt::Err().Number, 70);
    EXPECT_EQ(rt::Err().Description, L"Permission denied");
}

TEST(RunTimeErrors, AnErrorInAConditionRunsTheBlock) {
    // The lambda raises before it can return, and the result counts as true, so the guarded block
    // would run.
    EXPECT_TRUE(rt::ResumeNextCondition([]() -> bool { rt::Raise(429); }));
    EXPECT_FALSE(rt::ResumeNextCondition([] { return false; }));
}

TEST(RunTimeErrors, OutOfMemoryBecomesError7) {
    // A bad_alloc thrown inside the statement is recorded as run-time error 7, like any raised
    // error.
    rt::ResumeNext([] { throw std::bad_alloc(); });
    EXPECT_EQ(rt::Err().Number, 7);
}

TEST(Application, TitleIsTheExecutableNameAndPathHasNoTrailingBackslash) {
    EXPECT_EQ(rt::App::Title(), L"runtime_tests");
    std::wstring exe = qox::test::ThisExe();
    // Path is the executable's full path cut at its last backslash. For example,
    // C:\t\runtime_tests.exe gives C:\t.
    EXPECT_EQ(rt::App::Path(), exe.substr(0, exe.find_last_of(L'\\')));
}

// The child side of the fatal-error test (run only by it): raises error 53 with no trap.
TEST(Application, DISABLED_FatalErrorChild) {
    rt::RunUntrapped([] { rt::Raise(53); });
}

TEST(Application, AnUntrappedErrorShowsTheRunTimesMessageAndEndsTheProgram) {
    // The child is this same executable, so its fatal box bears this program's title. The answerer
    // must be running before the child starts, so that it can press OK.
    qox::test::BoxAnswerer box(L"runtime_tests", L"OK");
    // The filter runs only the disabled child test, which raises error 53 with no trap.
    int32_t code = qox::test::RunProcess(L"\"" + qox::test::ThisExe() +
                                         L"\" --gtest_also_run_disabled_tests --gtest_filter=Application.DISABLED_FatalErrorChild");
    qox::test::BoxReport r = box.Finish();
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.text, L"Run-time error '53':\r\n\r\nFile not found");
    EXPECT_EQ(r.buttons, L"OK");
    // A nonzero exit code shows that the child ended through the error rather than by finishing
    // its test.
    EXPECT_NE(code, 0);
}

}  // namespace
