// The window search of modGen: a post-order walk over the window tree that
// collects the windows whose title, class name and control identifier match.
#include "modGen_windows.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <stdexcept>

#include "events.h"
#include "modGen.h"
#include "rt_error.h"
#include "text.h"

namespace modGen {

std::wstring FoundTitle;
HWND FoundTitleWindow = nullptr;

namespace {

constexpr int32_t kErrTypeMismatch = 13;
const wchar_t kFlashTitleWords[] = L"Adobe Flash Player";
// A bound for a title that keeps growing while it is read.
constexpr size_t kLongestTitle = size_t{1} << 20;

// The number of SearchWindows calls under way; 0 between searches.
int32_t SearchLevel = 0;
// The matches of the current (or last) search.
int32_t SearchFound = 0;

// Keeps SearchLevel balanced when an error leaves a level early, so that the
// next search still starts as an outermost call.
class SearchLevelScope {
public:
    SearchLevelScope() { ++SearchLevel; }
    ~SearchLevelScope() { --SearchLevel; }
    SearchLevelScope(const SearchLevelScope&) = delete;
    SearchLevelScope& operator=(const SearchLevelScope&) = delete;
};

std::wstring WindowClass(HWND window) {
    // Class names have at most 256 characters.
    wchar_t buffer[257] = {};
    int n = GetClassNameW(window, buffer, 257);
    return n > 0 ? std::wstring(buffer, static_cast<size_t>(std::min(n, 256))) : L"";
}

// The children of a window in GetWindow order, taken before any of them is
// visited: the events pumped during the walk may create, destroy or re-order
// windows, and a live sibling chain could then skip windows or loop.
std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    for (HWND w = GetWindow(parent, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        children.push_back(w);
        // A chain that changes while it is read must not run for ever.
        if (children.size() > 100000) break;
    }
    return children;
}

[[noreturn]] void TypeMismatch() { rt::Raise(kErrTypeMismatch, L"", L"Type mismatch"); }

int32_t RadixValue(const std::wstring& digits, int radix) {
    if (digits.empty()) TypeMismatch();
    uint64_t value = 0;
    for (wchar_t c : digits) {
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
        else TypeMismatch();
        if (d >= radix) TypeMismatch();
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFull) rt::Raise(rt::kErrOverflow);
    }
    // Eight hex digits are the 32-bit pattern itself: &HFFFFFFFF is -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

std::wstring WindowTitle(HWND window) {
    // GetWindowTextW reads the title of another process's window without
    // sending it a message, so a hung window cannot stop the search; the
    // buffer grows until the whole title fits.
    std::wstring title(256, L'\0');
    for (;;) {
        int n = GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
        if (n <= 0) return L"";
        if (static_cast<size_t>(n) + 1 < title.size() || title.size() >= kLongestTitle) {
            title.resize(std::min(static_cast<size_t>(n), title.size()));
            return title;
        }
        title.assign(title.size() * 2, L'\0');
    }
}

bool MatchesPattern(const std::wstring& text, const std::wstring& pattern) {
    // Greedy wildcard matching with one back-tracking point per '*'.
    size_t t = 0, p = 0, starP = std::wstring::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::wstring::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

int32_t ControlIdValue(const std::wstring& value) {
    std::wstring text = value;
    while (!text.empty() && std::iswspace(text.front())) text.erase(text.begin());
    while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    if (text.size() >= 2 && text[0] == L'&') {
        wchar_t kind = static_cast<wchar_t>(std::towupper(text[1]));
        if (kind == L'H') return RadixValue(text.substr(2), 16);
        if (kind == L'O') return RadixValue(text.substr(2), 8);
        TypeMismatch();
    }
    // Plain decimal numbers only: no hexadecimal floats, infinities or NaNs.
    if (text.empty() || text.find_first_not_of(L"0123456789+-.eE") != std::wstring::npos) TypeMismatch();
    size_t used = 0;
    double number;
    try {
        number = std::stod(text, &used);
    } catch (const std::out_of_range&) {
        rt::Raise(rt::kErrOverflow);
    } catch (...) {
        TypeMismatch();
    }
    if (used != text.size() || !std::isfinite(number)) TypeMismatch();
    // The run time rounds half-way values to the even neighbour.
    double rounded = std::nearbyint(number);
    if (rounded < -2147483648.0 || rounded > 2147483647.0) rt::Raise(rt::kErrOverflow);
    return static_cast<int32_t>(rounded);
}

int32_t SearchWindows(std::vector<HWND>& lWindows, HWND lStartWindow, const std::wstring& sTitlePattern,
                      const std::wstring& sClassPattern, const std::optional<std::wstring>& vControlId) {
    if (SearchLevel == 0) {
        SearchFound = 0;
        lWindows.assign(1, nullptr);
        if (lStartWindow == nullptr) lStartWindow = GetDesktopWindow();
    }
    SearchLevelScope level;

    for (HWND window : ChildrenOf(lStartWindow)) {
        rt::DoEvents();
        // Gone while events were pumped: nothing left to test or descend into.
        if (!IsWindow(window)) continue;

        SearchWindows(lWindows, window, sTitlePattern, sClassPattern, vControlId);

        std::wstring title = WindowTitle(window);
        std::wstring className = WindowClass(window);
        std::optional<int32_t> id;
        if (GetParent(window) != nullptr) id = static_cast<int32_t>(GetWindowLongA(window, GWL_ID));

        if (MatchesPattern(title, sTitlePattern) && MatchesPattern(className, sClassPattern)) {
            bool match = !vControlId.has_value() || (id.has_value() && ControlIdValue(*vControlId) == *id);
            if (match) {
                ++SearchFound;
                lWindows.resize(static_cast<size_t>(SearchFound) + 1);
                lWindows[static_cast<size_t>(SearchFound)] = window;
            }
            FoundTitle = title;
            FoundTitleWindow = window;
            // A Flash player window ends this level: its later siblings are
            // not visited.
            if (rt::Contains(title, kFlashTitleWords)) break;
        }
    }
    return SearchFound;
}

}  // namespace modGen
