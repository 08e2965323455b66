// Window trees built by a second process (this test program run as its
// child), for the window search and the termination of a window's process.
#pragma once

#include <windows.h>

#include <string>

namespace qox::search_test {

// A child process that builds one of the named window trees (see
// tree_child.cpp) and keeps it until it is closed (exit code 7) or ended.
class TreeProcess {
public:
    struct Options {
        // The process makes its own process object refuse PROCESS_TERMINATE.
        bool refuseTermination = false;
        // A file that the process keeps open (no sharing), or empty.
        std::wstring holdOpen;
    };
    explicit TreeProcess(const std::string& tree) : TreeProcess(tree, Options{}) {}
    TreeProcess(const std::string& tree, const Options& options);
    ~TreeProcess();
    TreeProcess(const TreeProcess&) = delete;
    TreeProcess& operator=(const TreeProcess&) = delete;

    bool ready() const { return ready_; }
    HANDLE process() const { return process_; }
    // The title that a node of the tree bears in this process ("Stage" becomes
    // "Stage <tag>").
    std::wstring Title(const std::wstring& base) const;
    // The window of this process with the given base title.
    HWND Window(const std::wstring& base) const;
    // Asks the process to close; returns its exit code (7 when it was still
    // running and closed itself).
    int32_t Close();

private:
    HANDLE process_ = nullptr;
    std::wstring tag_;
    bool ready_ = false;
};

// The base titles of the players of the trees "cyrillic_player" and
// "long_player".
const wchar_t kCyrillicPlayerTitle[] = L"Adobe Flash Player 10 \x2013 \x041A\x0443\x0440\x0441";
extern const std::wstring kLongPlayerTitle;

// The exit code of a tree process that closed itself.
constexpr int32_t kClosedExitCode = 7;

// Any window (top-level or child) with exactly this title, or null.
HWND FindAnyWindow(const std::wstring& title);

}  // namespace qox::search_test
