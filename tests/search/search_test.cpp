// The window search (SearchWindows) and the Flash-window search of the main
// window (FindFlashWindow) over real window trees of a second process.
#include <gtest/gtest.h>

#include <optional>

#include "frmMain.h"
#include "modGen.h"
#include "modGen_windows.h"
#include "rt_error.h"
#include "tree_child.h"

namespace {

using qox::search_test::TreeProcess;

// Reaches the main window's search without loading the window.
class SearchingMain : public frmMain {
public:
    using frmMain::FindFlashWindow;
};

// Builds the vector a search is expected to leave. Element 0 is always null and the found windows
// follow from index 1, so Found({a, b}) gives {nullptr, a, b} and Found({}) gives just {nullptr}.
std::vector<HWND> Found(std::initializer_list<HWND> windows) {
    std::vector<HWND> v{nullptr};
    v.insert(v.end(), windows);
    return v;
}

// SetUp writes a marker into the shared modGen::FoundTitle so a test can tell whether a search
// overwrote it. TearDown clears it so no later test starts from a leftover title.
class FlashSearch : public ::testing::Test {
protected:
    void SetUp() override { modGen::FoundTitle = L"left from before"; }
    void TearDown() override { modGen::FoundTitle.clear(); }
    SearchingMain main_;
};

// Only '*' is special, and it matches any run, including an empty one. Every other character must
// match exactly, case included, and the match must span the whole text. For example, "abac" fails
// "*ab" because the text must end in "ab".
TEST(WindowPattern, StarStandsForAnyRunAndTheRestIsCaseSensitive) {
    struct {
        const wchar_t* text;
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"", L"*", true},
        {L"anything", L"*", true},
        {L"Adobe Flash Player", L"Adobe Flash Player*", true},
        {L"Adobe Flash Player 10,1", L"Adobe Flash Player*", true},
        {L"adobe flash player 10", L"Adobe Flash Player*", false},
        {L"My Adobe Flash Player", L"Adobe Flash Player*", false},
        {L"Adobe Flash", L"Adobe Flash Player*", false},
        {L"abc", L"abc", true},
        {L"abcd", L"abc", false},
        {L"", L"", true},
        {L"x", L"", false},
        {L"a-middle-z", L"a*z", true},
        {L"a-middle-y", L"a*z", false},
        {L"aXbXc", L"*b*c", true},
        {L"abab", L"*ab", true},
        {L"abac", L"*ab", false},
        {L"a?c", L"a?c", true},
        {L"abc", L"a?c", false},  // only '*' is special
    };
    // On failure, prints the text and the pattern so the failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(modGen::MatchesPattern(c.text, c.pattern), c.matches)
            << "text \"" << testing::PrintToString(std::wstring(c.text)) << "\" pattern "
            << testing::PrintToString(std::wstring(c.pattern));
}

// Returns the run-time error number that ControlIdValue raises, or 0 when the conversion succeeds.
// The error rows below therefore rely on 0 never being an expected error number.
int ErrorOf(const std::wstring& value) {
    try {
        modGen::ControlIdValue(value);
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// Expected conversions: "&H" (hex) and "&O" (octal) prefixes in either case, and spaces around the
// number. Hex wraps into 32 bits, so &HFFFFFFFF is -1. Halves round to even, so 2.5 gives 2 and
// 3.5 gives 4. Text that is not a number raises 13, and values outside Int32 raise 6.
TEST(WindowPattern, WantedIdentifierConvertsLikeTheRunTimesVariant) {
    struct {
        const wchar_t* text;
        int32_t value;
    } values[] = {
        {L"&H00000002", 2}, {L"&h2", 2},         {L"2", 2},          {L" 7 ", 7},       {L"-12", -12},
        {L"&HFFFFFFFF", -1}, {L"&H7FFFFFFF", INT32_MAX}, {L"&O17", 15}, {L"2.5", 2},       {L"3.5", 4},
        {L"0", 0},           {L"2147483647", INT32_MAX}, {L"-2147483648", INT32_MIN},
    };
    for (const auto& v : values) EXPECT_EQ(modGen::ControlIdValue(v.text), v.value) << testing::PrintToString(std::wstring(v.text));

    struct {
        const wchar_t* text;
        int error;
    } errors[] = {
        {L"", 13}, {L"two", 13}, {L"&H", 13}, {L"&HG1", 13}, {L"0x10", 13}, {L"inf", 13},
        {L"&H100000000", 6}, {L"2147483648", 6}, {L"1e30", 6},
    };
    for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.text), e.error) << testing::PrintToString(std::wstring(e.text));
}

// The "player" tree has Stage (identifier 2) and Menu (identifier 7) under the player. Only Stage
// ends up in FoundWindows, so the second search below the player selects by identifier 2.
TEST_F(FlashSearch, OnePlayerBringsItsOneIdentifierTwoChildForwardAndKeepsItsTitle) {
    TreeProcess tree("player");
    ASSERT_TRUE(tree.ready());
    main_.FindFlashWindow();
    // The second search passes every child's title, yet the player's stays.
    EXPECT_EQ(modGen::FoundTitle, tree.Title(L"Adobe Flash Player 10,1,82,76"));
    EXPECT_EQ(modGen::FoundTitleWindow, tree.Window(L"Adobe Flash Player 10,1,82,76"));
    EXPECT_EQ(main_.FoundWindows, Found({tree.Window(L"Stage")}));
}

// The whole title, in any script and of any length, with the window that
// bears it: that window's process is the one that the callers end.
TEST_F(FlashSearch, APlayersWholeTitleIsLeftWhateverItsScriptOrLength) {
    // Each tree is paired with the base of its player's title. TreeProcess::Title appends the
    // process tag to that base.
    const struct {
        const char* tree;
        std::wstring title;
    } players[] = {
        {"cyrillic_player", qox::search_test::kCyrillicPlayerTitle},
        {"long_player", qox::search_test::kLongPlayerTitle},
    };
    // Each pass starts a fresh child process. Its destructor ends that process at the end of the
    // pass, so the next pass sees only its own tree.
    for (const auto& p : players) {
        SCOPED_TRACE(p.tree);
        TreeProcess tree(p.tree);
        ASSERT_TRUE(tree.ready());
        main_.FindFlashWindow();
        EXPECT_EQ(modGen::FoundTitle, tree.Title(p.title));
        EXPECT_EQ(modGen::FoundTitleWindow, tree.Window(p.title));
        EXPECT_EQ(main_.FoundWindows, Found({tree.Window(L"Stage")}));
    }
}

// Stage sits directly below the player and Button below Panel, and both have identifier 2. Both
// are collected, so a second match does not stop the walk.
TEST_F(FlashSearch, TwoIdentifierTwoDescendantsBringNothingForward) {
    TreeProcess tree("two_twos");
    ASSERT_TRUE(tree.ready());
    main_.FindFlashWindow();
    EXPECT_EQ(modGen::FoundTitle, tree.Title(L"Adobe Flash Player 10,2"));
    // Post-order: the first child, then the grandchild below the second child.
    EXPECT_EQ(main_.FoundWindows, Found({tree.Window(L"Stage"), tree.Window(L"Button")}));
}

// The first search looks below top-level windows too. The inner Flash child under "Course" is
// listed before the later top-level player, and the title left is that of the player, the last
// match.
TEST_F(FlashSearch, AChildBelowAnEarlierWindowAndALaterPlayerBothCount) {
    TreeProcess tree("child_then_top");
    ASSERT_TRUE(tree.ready());
    main_.FindFlashWindow();
    EXPECT_EQ(main_.FoundWindows, Found({tree.Window(L"Adobe Flash Player inner"), tree.Window(L"Adobe Flash Player 11")}));
    EXPECT_EQ(modGen::FoundTitle, tree.Title(L"Adobe Flash Player 11"));
}

// SearchWindows takes the result vector, a parent (null meaning the desktop), a title pattern, a
// class pattern and an optional identifier, and returns the match count. The lower-case window is
// skipped. The bare title is untagged, so it matches exactly.
TEST_F(FlashSearch, TheBareTitleMatchesAndTheLowerCaseOneDoesNot) {
    TreeProcess tree("case_and_exact");
    ASSERT_TRUE(tree.ready());
    std::vector<HWND> windows;
    EXPECT_EQ(modGen::SearchWindows(windows, nullptr, L"Adobe Flash Player*", L"*", std::nullopt), 1);
    EXPECT_EQ(windows, Found({tree.Window(L"Adobe Flash Player")}));
    // Resets the marker, because the direct search above already wrote the bare title.
    modGen::FoundTitle = L"left from before";
    main_.FindFlashWindow();
    EXPECT_EQ(modGen::FoundTitle, L"Adobe Flash Player");
    // The player has no descendants: its second search found nothing.
    EXPECT_EQ(main_.FoundWindows, Found({}));
}

// FoundWindows is preset with a stale entry. FindFlashWindow cuts it back to element 0 even when
// no player is found, yet leaves FoundTitle alone.
TEST_F(FlashSearch, NoPlayerLeavesTheFoundTitleAsItWas) {
    TreeProcess tree("orphan");
    ASSERT_TRUE(tree.ready());
    main_.FoundWindows = {nullptr, tree.Window(L"Orphan")};
    main_.FindFlashWindow();
    EXPECT_EQ(main_.FoundWindows, Found({}));
    EXPECT_EQ(modGen::FoundTitle, L"left from before");
}

TEST_F(FlashSearch, TitlesThatOnlyContainTheWordsEndOnlyTheSecondSearchsLevel) {
    TreeProcess tree("contains_words");
    ASSERT_TRUE(tree.ready());
    main_.FindFlashWindow();
    // The first search went past "Watch ..." to the player; below the player,
    // "Inside ..." ended the level before the identifier-2 child was reached.
    EXPECT_EQ(main_.FoundWindows, Found({}));
    EXPECT_EQ(modGen::FoundTitle, tree.Title(L"Adobe Flash Player 9"));
}

// A top-level window has no control identifier, so even an identifier of "0" rejects it.
TEST_F(FlashSearch, AWindowWithoutParentHasNoIdentifierNotEvenZero) {
    TreeProcess tree("orphan");
    ASSERT_TRUE(tree.ready());
    HWND orphan = tree.Window(L"Orphan"), kid = tree.Window(L"Kid");
    // The vector is pre-filled with three entries to show that each search rebuilds it from
    // element 0 instead of appending.
    std::vector<HWND> windows{orphan, orphan, orphan};

    EXPECT_EQ(modGen::SearchWindows(windows, nullptr, tree.Title(L"Orphan"), L"*", std::wstring(L"0")), 0);
    EXPECT_EQ(windows, Found({}));
    // Both patterns passed, so the title was written all the same.
    EXPECT_EQ(modGen::FoundTitle, tree.Title(L"Orphan"));

    EXPECT_EQ(modGen::SearchWindows(windows, nullptr, tree.Title(L"Orphan"), L"*", std::nullopt), 1);
    EXPECT_EQ(windows, Found({orphan}));
    // The identifier text goes through the same conversion as ControlIdValue, so "&H0" matches
    // Kid's identifier 0.
    EXPECT_EQ(modGen::SearchWindows(windows, orphan, L"*", L"*", std::wstring(L"&H0")), 1);
    EXPECT_EQ(windows, Found({kid}));
    // The second pattern is checked against the class name QoxSearchTreeWindow, and the lower-case
    // pattern on the next line fails, so that check is case-sensitive too.
    EXPECT_EQ(modGen::SearchWindows(windows, nullptr, L"Kid*", L"QoxSearch*", std::nullopt), 1);
    EXPECT_EQ(modGen::SearchWindows(windows, nullptr, L"Kid*", L"qoxsearch*", std::nullopt), 0);
}

// No window bears this title. The count is 0, the two stale entries are dropped, and FoundTitle
// keeps the marker.
TEST_F(FlashSearch, ASearchThatPassesNothingLeavesOnlyElementZeroAndTheTitle) {
    TreeProcess tree("orphan");
    ASSERT_TRUE(tree.ready());
    std::vector<HWND> windows{tree.Window(L"Kid"), tree.Window(L"Kid")};
    EXPECT_EQ(modGen::SearchWindows(windows, nullptr, tree.Title(L"Nothing"), L"*", std::nullopt), 0);
    EXPECT_EQ(windows, Found({}));
    EXPECT_EQ(modGen::FoundTitle, L"left from before");
}

// "two" is not a number, so the identifier check throws error 13 during the walk. The next call
// returns only Kid after element 0, showing it started afresh rather than continuing the failed
// walk.
TEST_F(FlashSearch, AnErrorInTheWalkLeavesTheNextSearchAnOutermostOne) {
    TreeProcess tree("orphan");
    ASSERT_TRUE(tree.ready());
    HWND orphan = tree.Window(L"Orphan");
    std::vector<HWND> windows;
    EXPECT_THROW(modGen::SearchWindows(windows, orphan, L"*", L"*", std::wstring(L"two")), rt::RuntimeError);
    EXPECT_EQ(modGen::SearchWindows(windows, orphan, L"*", L"*", std::nullopt), 1);
    EXPECT_EQ(windows, Found({tree.Window(L"Kid")}));
}

// Windows of this process that the pumped events change under the walk.
class ChangingTree {
public:
    // The root and the four leaves are created with this as their creation parameter so that Proc
    // can reach the object. The leaves get identifiers 1 to 4, and each is moved to the bottom so
    // that GetWindow gives them in creation order.
    ChangingTree() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QoxChangingTree";
        RegisterClassW(&wc);
        root = CreateWindowExW(0, wc.lpszClassName, L"Changing root", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, wc.hInstance, this);
        for (int i = 0; i < 4; ++i) {
            std::wstring title = L"Leaf " + std::to_wstring(i + 1);
            leaves[i] = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_CHILD, 0, 0, 10, 10, root,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), wc.hInstance, this);
            SetWindowPos(leaves[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    ~ChangingTree() { DestroyWindow(root); }
    // Asks that, at the first pump of the walk, leaf 2 be destroyed and leaf 1
    // moved behind all of its siblings.
    void ChangeAtFirstPump() { PostMessageW(root, WM_APP, 0, 0); }

    HWND root = nullptr;
    HWND leaves[4] = {};

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        // Runs for every window of the class, root and leaves alike, and stores the creation
        // parameter in GWLP_USERDATA. WM_APP posted to the root can then find the object.
        if (msg == WM_NCCREATE)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        // Destroys leaf 2 and moves leaf 1 behind leaf 4. Both changes happen while the walk is
        // under way.
        if (msg == WM_APP) {
            auto* self = reinterpret_cast<ChangingTree*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            DestroyWindow(self->leaves[1]);
            SetWindowPos(self->leaves[0], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
};

// The search pumps messages, so the change posted here lands mid-walk. Leaf 1, moved to the end,
// is counted only once, and the destroyed leaf 2 is left out. That gives 3 matches, and "Leaf 4",
// the last visited, as the title.
TEST_F(FlashSearch, WindowsThatVanishOrMoveDuringTheWalkKeepTheVisitingOrder) {
    ChangingTree tree;
    std::vector<HWND> windows;
    tree.ChangeAtFirstPump();
    EXPECT_EQ(modGen::SearchWindows(windows, tree.root, L"Leaf*", L"*", std::nullopt), 3);
    EXPECT_EQ(windows, Found({tree.leaves[0], tree.leaves[2], tree.leaves[3]}));
    EXPECT_EQ(modGen::FoundTitle, L"Leaf 4");
}

}  // namespace
