// What the archive tests share: the stand-in library's controls, the option
// record as numbers, and child runs from a folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CodeModule.h"
#include "fake_unzip32.h"
#include "qox_test_support.h"

namespace archive_test {

// The stand-in unzip32.dll beside this program, as RunUnzip will find it.
struct FakeLibrary {
    FakeScriptFn script = nullptr;
    FakeLogFn log = nullptr;
};
inline FakeLibrary Fake() {
    FakeLibrary fake;
    if (HMODULE m = LoadLibraryW((qox::test::TestProgramFolder() + L"\\unzip32.dll").c_str())) {
        fake.script = reinterpret_cast<FakeScriptFn>(reinterpret_cast<void*>(GetProcAddress(m, "FakeScript")));
        fake.log = reinterpret_cast<FakeLogFn>(reinterpret_cast<void*>(GetProcAddress(m, "FakeLog")));
    }
    return fake;
}

// Scripts the next extraction of the stand-in library and returns its log.
inline const FakeLogRecord& Script(const std::vector<FakeCall>& calls, int32_t result = 0) {
    FakeLibrary fake = Fake();
    if (!fake.script || !fake.log) throw std::runtime_error("the stand-in unzip32.dll is not beside the test program");
    fake.script(calls.data(), static_cast<int32_t>(calls.size()), result);
    return *fake.log();
}

inline FakeCall Print(const char* text, int32_t length) { return FakeCall{kFakePrint, text, length, {}}; }
// The stand-in library reads the text during the extraction: pass a literal or a text that outlives it.
inline FakeCall Print(std::string_view text) { return Print(text.data(), static_cast<int32_t>(text.size())); }
inline FakeCall Password(int32_t bufferSize) { return FakeCall{kFakePassword, nullptr, bufferSize, {}}; }

// The fifteen integers of the option record, from offset 0.
inline std::array<int32_t, 15> OptionFields(const FakeLogRecord& log) {
    std::array<int32_t, 15> fields{};
    std::memcpy(fields.data(), log.options, sizeof fields);
    return fields;
}

// The extraction as the launcher sets it up, straight through RunUnzip.
inline int32_t RunWithLauncherOptions(const std::wstring& archive = L"C:\\users\\Temp\\SESSION1.zip",
                                      const std::wstring& folder = L"C:\\users\\Temp\\") {
    return CodeModule::RunUnzip(archive, folder, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0);
}

// A folder with a copy of this test program and, when given, a library copied
// in as unzip32.dll; a child test run there finds its settings and its library
// in that folder, as an installed launcher does.
class ChildFolder {
public:
    explicit ChildFolder(const std::wstring& library = L"") {
        std::wstring exe = qox::test::ThisExe();
        exe_ = dir_ / exe.substr(exe.find_last_of(L'\\') + 1);
        CopyFileW(exe.c_str(), exe_.c_str(), FALSE);
        if (!library.empty()) CopyFileW(library.c_str(), (dir_ / L"unzip32.dll").c_str(), FALSE);
    }
    std::wstring operator/(const std::wstring& name) const { return dir_ / name; }

    // Runs this program's test `Suite.DISABLED_NameChild` there; it passes when
    // the child ended with 0 and marked itself passed.
    ::testing::AssertionResult Run(const std::wstring& test) const {
        std::wstring marker = dir_ / L"child-passed";
        DeleteFileW(marker.c_str());
        int32_t code = qox::test::RunProcess(
            L"\"" + exe_ + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + test, 60000, dir_.path());
        if (code != 0) return ::testing::AssertionFailure() << "the child ended with " << code;
        if (!qox::test::PathExists(marker)) return ::testing::AssertionFailure() << "the child test did not run";
        return ::testing::AssertionSuccess();
    }

private:
    qox::test::ScratchDir dir_;
    std::wstring exe_;
};

// Called last by a child test: tells the parent that it ran and passed.
inline void MarkChildPassed() {
    if (!::testing::Test::HasFailure())
        qox::test::WriteFileBytes(qox::test::TestProgramFolder() + L"\\child-passed", "1");
}

inline std::string Bytes(const uint8_t* data, size_t n) { return std::string(reinterpret_cast<const char*>(data), n); }

}  // namespace archive_test
