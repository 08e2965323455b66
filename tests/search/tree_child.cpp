// The window trees of the search tests and the child process that builds them.
#include "tree_child.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "qox_test_support.h"
#include "win_handles.h"

namespace qox::search_test {

// 300 characters, more than an ANSI window-text buffer of 255 holds.
const std::wstring kLongPlayerTitle = [] {
    std::wstring title = L"Adobe Flash Player 10 - ";
    while (title.size() < 300) title += L"Project Management, session one, the whole course outline; ";
    return title.substr(0, 300);
}();

namespace {

// One window of a tree: its parent (an index into the tree, -1 for a
// top-level window), its title and its control identifier. Tagged titles get
// the process's tag appended so that they are unique on the shared desktop.
struct Node {
    int parent;
    const wchar_t* title;
    int id;
    bool tagged = true;
};

// Siblings are listed in the order in which GetWindow gives them.
const std::map<std::string, std::vector<Node>>& Trees() {
    static const std::map<std::string, std::vector<Node>> trees = {
        // A Flash player window with two children, one with identifier 2.
        {"player", {{-1, L"Adobe Flash Player 10,1,82,76", 0}, {0, L"Stage", 2}, {0, L"Menu", 7}}},
        // Two descendants with identifier 2 below the player.
        {"two_twos",
         {{-1, L"Adobe Flash Player 10,2", 0}, {0, L"Stage", 2}, {0, L"Panel", 7}, {2, L"Button", 2}}},
        // A Flash title on a child of an earlier top-level window, then a
        // top-level Flash player window.
        {"child_then_top",
         {{-1, L"Course", 0}, {0, L"Adobe Flash Player inner", 3}, {-1, L"Adobe Flash Player 11", 0}}},
        // The title in lower case, then the bare title.
        {"case_and_exact", {{-1, L"adobe flash player", 0}, {-1, L"Adobe Flash Player", 0, false}}},
        // Titles that contain the words without beginning with them.
        {"contains_words",
         {{-1, L"Watch Adobe Flash Player", 0},
          {0, L"Watch stage", 2},
          {-1, L"Adobe Flash Player 9", 0},
          {2, L"Inside Adobe Flash Player", 9},
          {2, L"Stage two", 2}}},
        // A top-level window (no parent) and its child with identifier 0.
        {"orphan", {{-1, L"Orphan", 0}, {0, L"Kid", 0}}},
        // A running session program.
        {"flash_app", {{-1, L"Adobe Flash Player 10 session", 0}, {0, L"Stage", 2}}},
        // Session programs whose titles no Western ANSI code page holds
        // ("Adobe Flash Player 10 - Kurs" in Cyrillic), or of 300 characters.
        {"cyrillic_player", {{-1, kCyrillicPlayerTitle, 0}, {0, L"Stage", 2}}},
        {"long_player", {{-1, kLongPlayerTitle.c_str(), 0}, {0, L"Stage", 2}}},
        // A player, and a window whose title differs from it only in case.
        {"twin", {{-1, L"Adobe Flash Player twin", 0, false}}},
        {"upper_twin", {{-1, L"ADOBE FLASH PLAYER TWIN", 0, false}}},
    };
    return trees;
}

const wchar_t kTreeClass[] = L"QoxSearchTreeWindow";

LRESULT CALLBACK TreeWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        PostQuitMessage(kClosedExitCode);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : L"";
}

std::wstring Tagged(const Node& node, const std::wstring& tag) {
    return node.tagged ? std::wstring(node.title) + L" " + tag : std::wstring(node.title);
}

// Leaves only SYNCHRONIZE and limited queries to everyone: an OpenProcess
// that asks for PROCESS_TERMINATE is then refused.
bool RefuseTermination() {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;0x00101000;;;WD)", SDDL_REVISION_1, &sd,
                                                              nullptr))
        return false;
    bool ok = SetKernelObjectSecurity(GetCurrentProcess(), DACL_SECURITY_INFORMATION, sd) != FALSE;
    LocalFree(sd);
    return ok;
}

}  // namespace

// The child: builds the tree named by QOX_TREE and keeps it until closed.
TEST(FlashChild, DISABLED_TreeChild) {
    std::wstring wname = Env(L"QOX_TREE");
    std::string name(wname.begin(), wname.end());
    auto tree = Trees().find(name);
    ASSERT_NE(tree, Trees().end()) << name;
    std::wstring tag = Env(L"QOX_TREE_TAG");

    rt::Handle held;
    if (!Env(L"QOX_TREE_HOLD").empty()) {
        held.reset(CreateFileW(Env(L"QOX_TREE_HOLD").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.valid());
    }
    if (Env(L"QOX_TREE_REFUSE") == L"1") {
        ASSERT_TRUE(RefuseTermination());
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = TreeWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTreeClass;
    RegisterClassW(&wc);

    std::vector<HWND> windows;
    for (const Node& node : tree->second) {
        HWND parent = node.parent < 0 ? nullptr : windows[static_cast<size_t>(node.parent)];
        DWORD style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
        HMENU id = parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(node.id)) : nullptr;
        HWND w = CreateWindowExW(0, kTreeClass, Tagged(node, tag).c_str(), style, 0, 0, 200, 100, parent, id,
                                 wc.hInstance, nullptr);
        ASSERT_NE(w, nullptr);
        // Each new window goes after its earlier siblings, so that the listed
        // order is the order in which GetWindow gives them.
        SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        windows.push_back(w);
    }

    rt::Handle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, Env(L"QOX_TREE_READY").c_str()));
    ASSERT_TRUE(ready.valid());
    SetEvent(ready.get());

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ExitProcess(kClosedExitCode);
}

TreeProcess::TreeProcess(const std::string& tree, const Options& options) {
    static int counter = 0;
    tag_ = L"#" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    std::wstring readyName = L"QoxTreeReady" + tag_;
    rt::Handle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));

    SetEnvironmentVariableW(L"QOX_TREE", std::wstring(tree.begin(), tree.end()).c_str());
    SetEnvironmentVariableW(L"QOX_TREE_TAG", tag_.c_str());
    SetEnvironmentVariableW(L"QOX_TREE_READY", readyName.c_str());
    SetEnvironmentVariableW(L"QOX_TREE_REFUSE", options.refuseTermination ? L"1" : nullptr);
    SetEnvironmentVariableW(L"QOX_TREE_HOLD", options.holdOpen.empty() ? nullptr : options.holdOpen.c_str());
    process_ = qox::test::StartProcess(L"\"" + qox::test::ThisExe() +
                                       L"\" --gtest_also_run_disabled_tests --gtest_filter=FlashChild.DISABLED_TreeChild");
    for (const wchar_t* name : {L"QOX_TREE", L"QOX_TREE_TAG", L"QOX_TREE_READY", L"QOX_TREE_REFUSE", L"QOX_TREE_HOLD"})
        SetEnvironmentVariableW(name, nullptr);
    if (!process_) return;

    HANDLE waits[] = {ready.get(), process_};
    ready_ = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
}

TreeProcess::~TreeProcess() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 30000);
    }
    CloseHandle(process_);
}

std::wstring TreeProcess::Title(const std::wstring& base) const { return base + L" " + tag_; }

HWND TreeProcess::Window(const std::wstring& base) const {
    HWND w = FindAnyWindow(Title(base));
    return w ? w : FindAnyWindow(base);
}

int32_t TreeProcess::Close() {
    HWND top = nullptr;
    DWORD pid = GetProcessId(process_);
    // Any top-level window of the process will do: each closes the process.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        if (owner == pid && std::wstring(cls) == kTreeClass) {
            top = w;
            break;
        }
    }
    if (top) PostMessageW(top, WM_CLOSE, 0, 0);
    return qox::test::WaitExit(process_, 60000);
}

namespace {
struct FindState {
    const std::wstring* title;
    HWND found;
};
BOOL CALLBACK MatchTitle(HWND w, LPARAM lp) {
    auto* state = reinterpret_cast<FindState*>(lp);
    wchar_t text[512] = {};
    GetWindowTextW(w, text, 512);
    if (*state->title == text) {
        state->found = w;
        return FALSE;
    }
    return TRUE;
}
BOOL CALLBACK SearchTop(HWND w, LPARAM lp) {
    if (!MatchTitle(w, lp)) return FALSE;
    EnumChildWindows(w, MatchTitle, lp);
    return reinterpret_cast<FindState*>(lp)->found ? FALSE : TRUE;
}
}  // namespace

HWND FindAnyWindow(const std::wstring& title) {
    FindState state{&title, nullptr};
    EnumWindows(SearchTop, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

}  // namespace qox::search_test
