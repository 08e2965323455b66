/*
 * Turns entry names from an archive into relative paths with '/' separators and checks them
 * against Windows naming rules. makeEntryPath first normalizes separators and rejects problems of
 * the whole name, then splits the name into components and passes each through checkComponent;
 * describeNameProblem gives the reason as text. Alongside, the file decodes single-byte names
 * through a fixed table, validates UTF-8, upper-cases names through a run table, shortens names
 * and blanks control bytes for messages, and matches wildcards. The only shared state is constant
 * tables.
 */
#include "entry_names.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace uz {
namespace {

// Indexed by byte minus 0x80, this gives the code point for each byte from 0x80 to 0xFF;
// cp437ToUtf8 copies bytes below 0x80 unchanged.
const uint16_t cp437High[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0
};

// Picks the 1 to 4 byte form by range, e.g. 0xE9 gives 0xC3 0xA9 (0xC0|3, 0x80|0x29); it does not
// check for surrogates or values above 0x10FFFF.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// upperCaseUnit's binary search needs these runs sorted by first and not overlapping.
struct UpperRun {
    uint16_t first, last;
    uint8_t stride;
    int32_t offset;  // every stride-th unit from first to last maps to itself + offset
};

constexpr UpperRun upperRuns[] = {
#include "upper_case_table.inc"
};

// Windows limits one component to 255 UTF-16 units.
size_t utf16Length(const std::string& utf8) {
    // Assumes valid UTF-8, which makeEntryPath checks before splitting; e.g. a two-byte character
    // counts 1 unit, a four-byte one counts 2.
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xc0) != 0x80) ++units;   // each lead byte starts a code point
        if ((c & 0xf8) == 0xf0) ++units;   // beyond the BMP takes a surrogate pair
    }
    return units;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Equal only when both strings end at the same index; b must be NUL-terminated.
bool equalsIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return i == a.size() && !b[i];
}

// Windows opens the device, not a file, for these names, with or without an
// extension and with trailing spaces before the extension.
bool isReservedDeviceName(const std::string& component) {
    // The base stops at the first dot, so "con .tar.gz" becomes "con " and then "con" once
    // trailing spaces go.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* name : fixed)
        if (equalsIgnoringAsciiCase(base, name)) return true;
    for (const char* stem : {"COM", "LPT"}) {
        // At least one byte must follow the stem, so bare "COM" passes, and "COM10" passes because
        // its digit part is two bytes.
        if (base.size() < 4 || !equalsIgnoringAsciiCase(base.substr(0, 3), stem)) continue;
        std::string digit = base.substr(3);
        if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return true;
        // Superscript one, two and three count as digits here too.
        if (digit == "\xc2\xb9" || digit == "\xc2\xb2" || digit == "\xc2\xb3") return true;
    }
    return false;
}

bool isForbiddenCharacter(unsigned char c) {
    // Slashes are absent because makeEntryPath has already split on them after turning backslashes
    // into '/'.
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// The order of checks decides which problem is reported: ".." is caught before the trailing-dot
// test, and "a?." reports forbiddenCharacter rather than trailingDotOrSpace.
NameProblem checkComponent(const std::string& component) {
    if (component.empty()) return NameProblem::emptyStep;
    if (component == ".") return NameProblem::currentStep;
    if (component == "..") return NameProblem::parentStep;
    for (unsigned char c : component)
        if (isForbiddenCharacter(c)) return NameProblem::forbiddenCharacter;
    if (component.back() == '.' || component.back() == ' ') return NameProblem::trailingDotOrSpace;
    if (isReservedDeviceName(component)) return NameProblem::reservedName;
    if (utf16Length(component) > 255) return NameProblem::tooLong;
    return NameProblem::none;
}

}  // namespace

// All table values are below 0x10000, so each high byte becomes 2 or 3 UTF-8 bytes and the reserve
// is only a starting size.
std::string cp437ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += char(c);
        else
            appendUtf8(out, cp437High[c - 0x80]);
    }
    return out;
}

// Rejects stray continuation bytes, lead bytes 0xF8 and above, overlong forms, surrogates and
// values above 0x10FFFF.
bool isValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1, cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2, cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte needs extra bytes after it, e.g. a lone 0xC3 at the end leaves 1 byte with
        // extra 1 and fails.
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char d = text[i + k];
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Indexed by the continuation count, so C0 80 decodes to 0, below 0x80, and is rejected as
        // overlong.
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

// On a problem, path holds only the components accepted before it.
NameProblem makeEntryPath(const std::string& utf8Name, bool spaceToUnderscore, std::string& path) {
    path.clear();
    std::string name = utf8Name;
    for (char& c : name)
        if (c == '\\') c = '/';
    // A folder entry's one trailing separator marks it as a folder, nothing more.
    if (!name.empty() && name.back() == '/') name.pop_back();
    // "/" alone becomes empty here, while "a//" keeps "a/" and later fails on its empty step.
    if (name.empty()) return NameProblem::empty;
    if (!isValidUtf8(name)) return NameProblem::badUtf8;
    // Because backslashes are already '/', "\\server\share" arrives as "//server/share"; this test
    // must come before the absolute test, which would also match.
    if (name.size() >= 2 && name[0] == '/' && name[1] == '/') return NameProblem::uncPath;
    if (name[0] == '/') return NameProblem::absolute;
    // "C:foo" counts as a drive even with no separator after the colon.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return NameProblem::driveLetter;

    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string component = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Replacing spaces before the checks means "a " passes as "a_" instead of failing on its
        // trailing space.
        if (spaceToUnderscore)
            for (char& c : component)
                if (c == ' ') c = '_';
        NameProblem problem = checkComponent(component);
        if (problem != NameProblem::none) return problem;
        if (!path.empty()) path += '/';
        path += component;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return NameProblem::none;
}

// The final return covers values outside the listed enumerators.
const char* describeNameProblem(NameProblem problem) {
    switch (problem) {
    case NameProblem::none: return "it is fine";
    case NameProblem::empty: return "it is empty";
    case NameProblem::badUtf8: return "it is marked UTF-8 but is not valid UTF-8";
    case NameProblem::absolute: return "it is an absolute path";
    case NameProblem::driveLetter: return "it names a drive";
    case NameProblem::uncPath: return "it names a network path";
    case NameProblem::parentStep: return "it steps out of the extraction folder";
    case NameProblem::currentStep: return "it contains a '.' step";
    case NameProblem::emptyStep: return "it contains an empty step";
    case NameProblem::forbiddenCharacter: return "it contains a character that Windows forbids in names";
    case NameProblem::trailingDotOrSpace: return "it ends a name with a dot or a space, which Windows drops";
    case NameProblem::reservedName: return "it uses a name that Windows reserves for a device";
    case NameProblem::tooLong: return "one of its parts is longer than Windows allows";
    }
    return "it is not allowed";
}

// upper_bound finds the first run starting above the unit, so only the run before it can hold the
// unit; e.g. with first 0x101, stride 2 and offset -1, 0x103 gives 0x102 and 0x104 stays.
uint32_t upperCaseUnit(uint32_t codePoint) {
    if (codePoint > 0xffff) return codePoint;
    auto after = std::upper_bound(std::begin(upperRuns), std::end(upperRuns), codePoint,
                                  [](uint32_t cp, const UpperRun& run) { return cp < run.first; });
    if (after == std::begin(upperRuns)) return codePoint;
    const UpperRun& run = *std::prev(after);
    if (codePoint > run.last || (codePoint - run.first) % run.stride != 0) return codePoint;
    return uint32_t(int32_t(codePoint) + run.offset);
}

// Lengths come from the lead byte alone; four-byte sequences and a cut-off tail are copied as they
// are, and append copies only what remains.
std::string upperCaseName(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = uint8_t(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        if (length == 4 || i + length > utf8.size()) {  // beyond the plane: as it is
            out.append(utf8, i, length);
            i += length;
            continue;
        }
        uint32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1f : 0x0f);
        for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (uint8_t(utf8[i + k]) & 0x3f);
        appendUtf8(out, upperCaseUnit(cp));
        i += length;
    }
    return out;
}

// If byte 120 is a continuation byte the cut moves back to its lead, so no sequence is split and
// the result is at most 123 bytes.
std::string shortName(const std::string& name) {
    constexpr size_t limit = 120;
    if (name.size() <= limit) return name;
    size_t cut = limit;
    while (cut > 0 && (uint8_t(name[cut]) & 0xc0) == 0x80) --cut;  // keep UTF-8 sequences whole
    return name.substr(0, cut) + "...";
}

// Works byte for byte, so the length is unchanged; with keepLineBreaks, CR and LF survive.
std::string shownText(std::string text, bool keepLineBreaks) {
    for (char& c : text) {
        const unsigned char byte = uint8_t(c);
        if (keepLineBreaks && (byte == '\r' || byte == '\n')) continue;
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return text;
}

// Greedy matching that, on a mismatch, returns to the last '*' and lets it take one more byte of
// name; '?' matches one byte, not one UTF-8 character, and case folding covers ASCII only.
bool wildcardMatch(const std::string& pattern, const std::string& name, bool caseSensitive) {
    auto same = [&](char p, char n) { return caseSensitive ? p == n : asciiUpper(p) == asciiUpper(n); };
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars were skipped above, so "a*" matches "a".
    return p == pattern.size();
}

}  // namespace uz
