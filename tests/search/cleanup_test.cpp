// The clean-up of all sessions (CleanSessions) on real SESSION<n> folders in
// the real temporary folder, with a real session program still running.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "events.h"
#include "frmMain.h"
#include "fso.h"
#include "modGen.h"
#include "qox_test_support.h"
#include "rt_error.h"
#include "tree_child.h"
#include "win_handles.h"

namespace {

using qox::test::PathExists;
using qox::test::WriteFileBytes;
using qox::search_test::TreeProcess;

// What the file-system object was asked, with the pointer at that moment.
struct FsoCall {
    // op is the method name, with a trailing "!" for a forced delete. path is the argument exactly
    // as the clean-up passed it.
    std::wstring op, path;
    // The mouse pointer at the moment of the call. It shows where the clean-up sets or resets the
    // hourglass relative to each existence test.
    int pointer;
};

// Passes every call to the real object (or raises, when told to), and writes
// each call down.
class RecordingFso : public rt::FileSystemObject {
public:
    // real and calls are held by reference and must outlive this object. The fixture's real_ and
    // calls_ do.
    RecordingFso(rt::FileSystemObject& real, std::vector<FsoCall>& calls, bool failExistence)
        : real_(real), calls_(calls), failExistence_(failExistence) {}
    bool FolderExists(const std::wstring& path) override {
        Note(L"FolderExists", path);
        // The call is noted before raising, so existence tests that fail are still counted.
        if (failExistence_) rt::Raise(rt::kErrPermissionDenied);
        return real_.FolderExists(path);
    }
    bool FileExists(const std::wstring& path) override {
        Note(L"FileExists", path);
        return real_.FileExists(path);
    }
    void DeleteFolder(const std::wstring& path, bool force) override {
        Note(force ? L"DeleteFolder!" : L"DeleteFolder", path);
        real_.DeleteFolder(path, force);
    }
    void DeleteFile(const std::wstring& path, bool force) override {
        Note(force ? L"DeleteFile!" : L"DeleteFile", path);
        real_.DeleteFile(path, force);
    }
    // Copies and attribute calls are passed on without being noted, so calls_ holds only existence
    // tests and deletes.
    void CopyFile(const std::wstring& s, const std::wstring& t, bool o) override { real_.CopyFile(s, t, o); }
    int32_t Attributes(const std::wstring& path) override { return real_.Attributes(path); }
    void SetAttributes(const std::wstring& path, int32_t a) override { real_.SetAttributes(path, a); }

private:
    void Note(const wchar_t* op, const std::wstring& path) { calls_.push_back({op, path, rt::Screen::MousePointer()}); }
    rt::FileSystemObject& real_;
    std::vector<FsoCall>& calls_;
    bool failExistence_;
};

// The main window, never loaded, with each pause of the clean-up written down.
class CleaningMain : public frmMain {
public:
    using frmMain::CleanSessions;
    using frmMain::Form_QueryUnload;
    using frmMain::Form_Terminate;
    using frmMain::Form_Unload;

    // One record per PauseThread call: the requested milliseconds, the pointer at that moment, and
    // a copy of FoundWindows.
    struct Pause {
        DWORD ms;
        int pointer;
        std::vector<HWND> found;  // FoundWindows as the block's search left it
    };
    std::vector<Pause> pauses;
    // When false, the real wait is skipped so that tests with several sessions run quickly. The
    // pause is recorded either way.
    bool realPause = true;
    // A process that the pause also waits for, so that its files are let go
    // of before the deletes whatever the machine's speed.
    HANDLE waitFor = nullptr;

protected:
    // The pause is recorded before any waiting, so its pointer and FoundWindows are exactly what
    // the block's search left.
    void PauseThread(DWORD ms) override {
        pauses.push_back({ms, rt::Screen::MousePointer(), FoundWindows});
        if (realPause) frmMain::PauseThread(ms);
        // Waits at most 60 seconds. A process still running after that leaves its files held, and
        // the deletes that follow may fail.
        if (waitFor) WaitForSingleObject(waitFor, 60000);
    }
};

class CleanSessions : public ::testing::Test {
protected:
    // Leftover SESSION folders from an earlier run are removed first, so each test starts with
    // only the sessions it makes. The pointer is reset so that tests can see the clean-up set the
    // hourglass.
    void SetUp() override {
        temp_ = qox::test::TempFolder();
        RemoveSessions();
        modGen::FoundTitle.clear();
        rt::Screen::SetMousePointer(rt::kPointerDefault);
        real_ = rt::CreateFileSystemObject();
    }
    void TearDown() override {
        // The maker is cleared first, because a maker installed by Record captures this fixture's
        // real_ and calls_.
        rt::SetFileSystemObjectMaker({});
        RemoveSessions();
        modGen::FoundTitle.clear();
        rt::Screen::SetMousePointer(rt::kPointerDefault);
    }
    void RemoveSessions() {
        // SESSION1 to SESSION6 are the six folders that CleanSessions tests for existence.
        for (int n = 1; n <= 6; ++n) {
            qox::test::RemoveTree(Folder(n));
            DeleteFileW(Archive(n).c_str());
        }
    }
    // Records every call of the clean-up's file-system object.
    void Record(bool failExistence = false) {
        // Every object this maker makes wraps the same real_ object and appends to the same calls_
        // list.
        rt::SetFileSystemObjectMaker([this, failExistence] {
            return std::make_unique<RecordingFso>(*real_, calls_, failExistence);
        });
    }
    // The name is joined to temp_ with no separator: Folder(1) is temp_ + "SESSION1" and
    // Archive(1) is temp_ + "SESSION1.zip".
    std::wstring Folder(int n) const { return temp_ + L"SESSION" + std::to_wstring(n); }
    std::wstring Archive(int n) const { return temp_ + L"SESSION" + std::to_wstring(n) + L".zip"; }
    // A session folder as an extraction leaves it, with its copied archive.
    void MakeSession(int n, bool withArchive = true) {
        CreateDirectoryW(Folder(n).c_str(), nullptr);
        CreateDirectoryW((Folder(n) + L"\\data").c_str(), nullptr);
        WriteFileBytes(Folder(n) + L"\\main.exe", "MZ");
        WriteFileBytes(Folder(n) + L"\\data\\movie.swf", "FWS");
        // The read-only file means the folder goes only through a forced delete. The tests expect
        // the forced forms "DeleteFolder!" and "DeleteFile!".
        SetFileAttributesW((Folder(n) + L"\\data\\movie.swf").c_str(), FILE_ATTRIBUTE_READONLY);
        if (withArchive) WriteFileBytes(Archive(n), "PK");
    }
    // The matching calls are kept in the order the clean-up made them.
    std::vector<FsoCall> CallsOf(const std::wstring& op) const {
        std::vector<FsoCall> out;
        for (const auto& c : calls_)
            if (c.op == op) out.push_back(c);
        return out;
    }

    std::wstring temp_;
    std::unique_ptr<rt::FileSystemObject> real_;
    std::vector<FsoCall> calls_;
    CleaningMain main_;
};

// Two made-up handle values that no search produces. If FoundWindows still equals these
// afterwards, no search ran.
const std::vector<HWND> kUntouched{reinterpret_cast<HWND>(1), reinterpret_cast<HWND>(2)};

TEST_F(CleanSessions, WithNoSessionFolderItOnlyTestsAndSetsTheHourglass) {
    // Only the folder's existence is tested, so an archive without its folder is left in place.
    WriteFileBytes(Archive(3), "PK");  // an archive without its folder
    Record();
    main_.FoundWindows = kUntouched;
    main_.CleanSessions();
    EXPECT_TRUE(main_.pauses.empty());
    EXPECT_EQ(main_.FoundWindows, kUntouched) << "no search ran";
    // One existence test for each of SESSION1 to SESSION6, and no other noted call.
    EXPECT_EQ(CallsOf(L"FolderExists").size(), 6u);
    EXPECT_EQ(calls_.size(), 6u) << "nothing deleted";
    EXPECT_TRUE(PathExists(Archive(3)));
    EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerHourglass);
}

TEST_F(CleanSessions, OneSessionIsSearchedPausedAndDeletedOnTheRoadsPaths) {
    MakeSession(1);
    Record();
    main_.FoundWindows = kUntouched;
    main_.CleanSessions();

    ASSERT_EQ(main_.pauses.size(), 1u);
    EXPECT_EQ(main_.pauses[0].ms, 1000u);
    EXPECT_EQ(main_.pauses[0].pointer, rt::kPointerHourglass);
    // The search replaced the two made-up handles with a single null entry, meaning no player
    // window was found.
    EXPECT_EQ(main_.pauses[0].found, std::vector<HWND>{nullptr}) << "one search, no Flash player window";
    EXPECT_FALSE(PathExists(Folder(1)));
    EXPECT_FALSE(PathExists(Archive(1)));
    EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerHourglass);

    // The paths as the launcher has always built them on the temporary folder.
    EXPECT_EQ(calls_[0].path, temp_ + L"/SESSION1");
    // The existence test used temp_ + "/SESSION1", the forced folder delete used a backslash, and
    // the archive delete used no separator. Each form is pinned here.
    ASSERT_EQ(CallsOf(L"DeleteFolder!").size(), 1u);
    EXPECT_EQ(CallsOf(L"DeleteFolder!")[0].path, temp_ + L"\\SESSION1");
    ASSERT_EQ(CallsOf(L"DeleteFile!").size(), 1u);
    EXPECT_EQ(CallsOf(L"DeleteFile!")[0].path, temp_ + L"SESSION1.zip");
}

TEST_F(CleanSessions, ThePointerIsTheDefaultOnlyAfterSessionTwo) {
    MakeSession(1);
    MakeSession(2);
    MakeSession(4, /*withArchive=*/false);
    Record();
    // Three sessions mean three pauses, so the real waits are skipped.
    main_.realPause = false;
    main_.CleanSessions();

    ASSERT_EQ(main_.pauses.size(), 3u);
    for (const auto& p : main_.pauses) EXPECT_EQ(p.pointer, rt::kPointerHourglass);
    auto tests = CallsOf(L"FolderExists");
    ASSERT_EQ(tests.size(), 6u);
    // The pointer at each session's existence test, that is, as the blocks
    // before it left it.
    const int expected[6] = {rt::kPointerDefault, rt::kPointerHourglass, rt::kPointerDefault,
                             rt::kPointerDefault, rt::kPointerHourglass, rt::kPointerHourglass};
    // Trace of the expected values. SESSION1 is tested under the default pointer. Its block sets
    // the hourglass, so SESSION2 sees the hourglass. SESSION2's block ends on the default, and
    // SESSION3 does not exist, so SESSION4 still sees the default. SESSION4's block sets the
    // hourglass again, which SESSION5 and SESSION6 then see.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(tests[n].pointer, expected[n]) << "SESSION" << n + 1;
    EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerHourglass);
    for (int n : {1, 2, 4}) EXPECT_FALSE(PathExists(Folder(n))) << n;
}

TEST_F(CleanSessions, AFolderInUseIsLeftAndTheRestGoesOn) {
    MakeSession(1);
    MakeSession(2);
    // Share mode 0 keeps the file locked while the handle is open, so SESSION1's folder cannot be
    // fully deleted.
    rt::Handle open(CreateFileW((Folder(1) + L"\\data\\open.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(open.valid());
    main_.realPause = false;
    main_.CleanSessions();

    // One pause per existing session, even though SESSION1's folder delete does not succeed.
    EXPECT_EQ(main_.pauses.size(), 2u);
    EXPECT_TRUE(PathExists(Folder(1) + L"\\data\\open.dat"));
    EXPECT_FALSE(PathExists(Archive(1))) << "the archive goes even when its folder stays";
    EXPECT_FALSE(PathExists(Folder(2)));
    EXPECT_FALSE(PathExists(Archive(2)));
}

TEST_F(CleanSessions, ASessionProgramStillRunningIsEndedBeforeItsFolderIsDeleted) {
    MakeSession(1);
    MakeSession(2);
    // The session program holds a file of its folder open until it ends.
    TreeProcess session("flash_app", {.refuseTermination = false, .holdOpen = Folder(1) + L"\\data\\state.sol"});
    // The session program holds state.sol in SESSION1 open. It does not refuse termination, so the
    // clean-up can end it.
    ASSERT_TRUE(session.ready());
    const std::wstring title = session.Title(L"Adobe Flash Player 10 session");
    HWND stage = session.Window(L"Stage");
    // The pause also waits for the session process to end, so its open file is released before the
    // folder delete.
    main_.waitFor = session.process();
    main_.CleanSessions();

    EXPECT_EQ(qox::test::WaitExit(session.process(), 60000), 0) << "terminated, not closed";
    ASSERT_EQ(main_.pauses.size(), 2u);
    // The first session's search left a null entry followed by the player's Stage window.
    EXPECT_EQ(main_.pauses[0].found, std::vector<HWND>({nullptr, stage}));
    EXPECT_FALSE(PathExists(Folder(1)));
    EXPECT_FALSE(PathExists(Folder(2)));
    // The clean-up never clears the title that its first search left.
    EXPECT_EQ(modGen::FoundTitle, title);
}

TEST_F(CleanSessions, AnErrorInTheExistenceTestRunsTheBlock) {
    MakeSession(4);
    // Every FolderExists call is noted and then raises permission denied.
    Record(/*failExistence=*/true);
    main_.realPause = false;
    main_.CleanSessions();

    // A failed existence test counts as true, so all six blocks pause and force both deletes, even
    // for the five sessions that were never made.
    EXPECT_EQ(main_.pauses.size(), 6u);
    EXPECT_EQ(CallsOf(L"DeleteFolder!").size(), 6u);
    EXPECT_EQ(CallsOf(L"DeleteFile!").size(), 6u);
    EXPECT_FALSE(PathExists(Folder(4)));
    EXPECT_FALSE(PathExists(Archive(4)));
    EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerHourglass);
}

TEST_F(CleanSessions, AFileSystemObjectThatCannotBeMadeRunsEveryBlockHarmlessly) {
    MakeSession(5);
    // The maker raises, so the clean-up never gets a file-system object.
    rt::SetFileSystemObjectMaker([]() -> std::unique_ptr<rt::FileSystemObject> {
        rt::Raise(rt::kErrCantCreateObject);
    });
    main_.realPause = false;
    main_.CleanSessions();
    // Each block still runs its pause, but with no object to delete through, SESSION5 stays.
    EXPECT_EQ(main_.pauses.size(), 6u);
    EXPECT_TRUE(PathExists(Folder(5)));
}

TEST_F(CleanSessions, AnUnusableTemporaryFolderDeletesNothing) {
    MakeSession(1);
    // A temporary folder too long for the launcher's 255-character buffer.
    std::wstring longTemp = L"C:\\" + std::wstring(251, L'q');
    {
        // The temporary folder is 254 characters: "C:\" followed by 251 letters.
        qox::test::TmpVariable tmp;
        tmp.Set(longTemp);
        Record();
        main_.FoundWindows = kUntouched;
        main_.CleanSessions();
    }

    // Nothing is tested, paused or searched, yet the hourglass is still set afterwards.
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(main_.pauses.empty());
    EXPECT_EQ(main_.FoundWindows, kUntouched);
    EXPECT_TRUE(PathExists(Folder(1)));
    EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerHourglass);
}

TEST_F(CleanSessions, TheCloseHandlersEachCleanUp) {
    // Each close handler must run the clean-up by itself. QueryUnload and Unload must also leave
    // cancel at 0.
    struct Handler {
        const char* name;
        std::function<void(CleaningMain&)> run;
    } handlers[] = {
        {"QueryUnload", [](CleaningMain& m) { int cancel = 0; m.Form_QueryUnload(cancel, 0); EXPECT_EQ(cancel, 0); }},
        {"Unload", [](CleaningMain& m) { int cancel = 0; m.Form_Unload(cancel); EXPECT_EQ(cancel, 0); }},
        {"Terminate", [](CleaningMain& m) { m.Form_Terminate(); }},
    };
    main_.realPause = false;
    for (const auto& h : handlers) {
        // SESSION6 is remade before each handler, because the previous handler deleted it.
        MakeSession(6);
        h.run(main_);
        EXPECT_FALSE(PathExists(Folder(6))) << h.name;
        EXPECT_FALSE(PathExists(Archive(6))) << h.name;
    }
    // One pause per handler, since SESSION6 is the only session each time.
    EXPECT_EQ(main_.pauses.size(), 3u);
}

}  // namespace
