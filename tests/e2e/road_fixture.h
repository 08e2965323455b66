// What the end-to-end tests of the session road share: the real QOX.exe and
// unzip32.dll in a scratch application folder, session archives made by
// 7-Zip, the demo session program as SESSION1\main.exe, and message boxes read
// and answered from a second process as a user would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qox_test_support.h"

namespace qox::e2e {

using qox::test::PathExists;

inline std::wstring Fixture(const wchar_t* name) {
    return qox::test::BuildDir() + L"\\tests\\e2e\\fixtures\\" + name;
}
inline std::wstring SessionProgram() { return qox::test::BuildDir() + L"\\democourse\\SESSION1\\main.exe"; }

// The title of the launcher's message boxes: its program's name.
constexpr wchar_t kBoxTitle[] = L"QOX";

// The text of the visible message box with this title, or empty when none shows.
inline std::wstring BoxTextShown(const std::wstring& title) {
    struct Search {
        const std::wstring* title;
        std::wstring text;
    } search{&title, L""};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            wchar_t cls[16] = {}, caption[256] = {}, text[4096] = {};
            GetClassNameW(w, cls, 16);
            GetWindowTextW(w, caption, 256);
            if (!IsWindowVisible(w) || std::wstring(cls) != L"#32770" || *s->title != caption) return TRUE;
            GetDlgItemTextW(w, 0xFFFF, text, 4096);
            s->text = text;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.text;
}

// The visible top-level windows of a process.
inline std::vector<HWND> VisibleWindowsOf(DWORD processId) {
    struct Search {
        DWORD pid;
        std::vector<HWND> visible;
    } search{processId, {}};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && IsWindowVisible(w)) s->visible.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.visible;
}

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = qox::test::TempFolder();
        ClearSessionsFromTemp();
        ASSERT_TRUE(CopyFileW((qox::test::DistDir() + L"\\QOX.exe").c_str(), (app_ / L"QOX.exe").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileW((qox::test::DistDir() + L"\\unzip32.dll").c_str(), (app_ / L"unzip32.dll").c_str(), FALSE));
        record_ = app_ / L"session-record.txt";
        SetEnvironmentVariableW(L"QOX_SESSION_RECORD", record_.c_str());
        SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"0");
        SetEnvironmentVariableW(L"QOX_SESSION_EXIT", nullptr);
    }
    void TearDown() override {
        ClearSessionsFromTemp();
        for (const wchar_t* v :
             {L"QOX_SESSION_RECORD", L"QOX_SESSION_SECONDS", L"QOX_SESSION_EXIT", L"QOX_SESSION_TITLE"})
            SetEnvironmentVariableW(v, nullptr);
    }

    void ClearSessionsFromTemp() {
        for (int n = 1; n <= 6; ++n) {
            qox::test::RemoveTree(temp_ + L"SESSION" + std::to_wstring(n));
            qox::test::RemoveTree(temp_ + L"SESSION" + std::to_wstring(n) + L".zip");
        }
        qox::test::RemoveTree(temp_ + L"QOXSESS1.bak");
    }

    // Puts a fixture archive in the course as QOXSESS1.bak (over a read-only one too).
    void UseArchive(const wchar_t* fixture) {
        SetFileAttributesW((app_ / L"QOXSESS1.bak").c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(CopyFileW(Fixture(fixture).c_str(), (app_ / L"QOXSESS1.bak").c_str(), FALSE)) << fixture;
    }

    // Starts QOX.exe in the application folder; the caller closes the handle.
    HANDLE StartLauncher() { return qox::test::StartProcess(L"\"" + (app_ / L"QOX.exe") + L"\"", app_.path()); }

    // Waits for the launcher to end and closes its handle; -2 when it did not
    // end in time (it is ended then).
    static int32_t WaitLauncher(HANDLE p, DWORD timeoutMs = 120000) {
        int32_t code = qox::test::WaitExit(p, timeoutMs);
        if (code == -1 && WaitForSingleObject(p, 0) != WAIT_OBJECT_0) {
            TerminateProcess(p, 1);
            code = -2;
        }
        CloseHandle(p);
        return code;
    }

    // Runs QOX.exe from the application folder to its end; -2 when it did not end.
    int32_t RunLauncher() {
        HANDLE p = StartLauncher();
        return p ? WaitLauncher(p) : -3;
    }

    // Runs QOX.exe to its end, answering each of its message boxes with OK;
    // `boxes` receives them in the order they showed. Stops answering after
    // `atMost` boxes.
    int32_t RunLauncherAnsweringBoxes(std::vector<qox::test::BoxReport>& boxes, size_t atMost) {
        HANDLE p = StartLauncher();
        if (!p) return -3;
        for (size_t i = 0; i < atMost; ++i) {
            qox::test::BoxAnswerer box(kBoxTitle, L"OK", 60000);
            qox::test::BoxReport r = box.Finish();
            if (!r.found) break;
            boxes.push_back(r);
            // The next box must not be taken for this one while it closes.
            for (int t = 0; t < 500 && BoxTextShown(kBoxTitle) == r.text; ++t) Sleep(20);
        }
        return WaitLauncher(p);
    }

    // Starts an earlier run's session as it was left: its folder in the
    // temporary folder with a running session program, whose window bears
    // the title, and which would end by itself with code 5 only after a
    // minute. The caller closes the handle; null when its window never showed.
    HANDLE StartEarlierSession(const std::wstring& title) {
        const std::wstring old = temp_ + L"SESSION1";
        CreateDirectoryW(old.c_str(), nullptr);
        if (!CopyFileW(SessionProgram().c_str(), (old + L"\\main.exe").c_str(), FALSE)) return nullptr;
        qox::test::WriteFileBytes(old + L"\\left-over.txt", "from the earlier run");
        SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"60");
        SetEnvironmentVariableW(L"QOX_SESSION_EXIT", L"5");
        SetEnvironmentVariableW(L"QOX_SESSION_RECORD", nullptr);
        SetEnvironmentVariableW(L"QOX_SESSION_TITLE", title.c_str());
        HANDLE earlier = qox::test::StartProcess(L"\"" + old + L"\\main.exe\"");
        SetEnvironmentVariableW(L"QOX_SESSION_SECONDS", L"0");
        SetEnvironmentVariableW(L"QOX_SESSION_EXIT", nullptr);
        SetEnvironmentVariableW(L"QOX_SESSION_RECORD", record_.c_str());
        SetEnvironmentVariableW(L"QOX_SESSION_TITLE", nullptr);
        if (earlier == nullptr) return nullptr;
        for (int i = 0; i < 200 && !FindWindowW(nullptr, title.c_str()); ++i) Sleep(50);
        if (FindWindowW(nullptr, title.c_str()) == nullptr) {
            TerminateProcess(earlier, 1);
            CloseHandle(earlier);
            return nullptr;
        }
        return earlier;
    }

    bool SessionRan() { return PathExists(record_); }
    // Waits until the session program has written its record (at most a minute).
    bool WaitForSession() {
        for (int i = 0; i < 1200 && !SessionRan(); ++i) Sleep(50);
        return SessionRan();
    }
    bool AnySessionLeft() {
        for (int n = 1; n <= 6; ++n) {
            if (PathExists(temp_ + L"SESSION" + std::to_wstring(n))) return true;
            if (PathExists(temp_ + L"SESSION" + std::to_wstring(n) + L".zip")) return true;
        }
        return false;
    }
    // A value of the session program's record ("pid", "exe", ...), as the
    // UTF-8 it writes; the first one when it ran more than once.
    std::string RecordValue(const std::string& key) {
        std::vector<std::string> values = RecordValues(key);
        return values.empty() ? "" : values.front();
    }
    // Every value of a key of the record, in the order written.
    std::vector<std::string> RecordValues(const std::string& key) {
        std::vector<std::string> values;
        const std::string record = qox::test::ReadFileBytes(record_);
        for (size_t line = 0; line < record.size();) {
            size_t end = record.find('\n', line);
            if (end == std::string::npos) end = record.size();
            if (record.compare(line, key.size() + 1, key + "=") == 0)
                values.push_back(record.substr(line + key.size() + 1, end - line - key.size() - 1));
            line = end + 1;
        }
        return values;
    }

    qox::test::ScratchDir app_;
    std::wstring temp_, record_;
};

}  // namespace qox::e2e
