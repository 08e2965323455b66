// Entry names: decoding them to UTF-8 and refusing every name that could write
// outside the extraction folder or that Windows would silently alter (and so
// write somewhere other than the archive says).
#pragma once

#include <cstdint>
#include <string>

namespace uz {

// Names without the UTF-8 flag are in code page 437, as DOS archivers wrote them.
std::string cp437ToUtf8(const std::string& bytes);
bool isValidUtf8(const std::string& text);

enum class NameProblem {
    none,
    empty,
    badUtf8,
    absolute,
    driveLetter,
    uncPath,
    parentStep,
    currentStep,
    emptyStep,
    forbiddenCharacter,
    trailingDotOrSpace,
    reservedName,
    tooLong,
};

// Turns an entry's decoded name into a path relative to the extraction folder
// ('/' between components, no trailing '/'), or says why it is refused.
// Backslashes count as separators: old Windows archivers wrote them so.
NameProblem makeEntryPath(const std::string& utf8Name, bool spaceToUnderscore, std::string& path);

// Words for a message, e.g. "it steps out of the extraction folder".
const char* describeNameProblem(NameProblem problem);

// Names as Windows compares them: it upper-cases each UTF-16 unit through its
// upcase table, so "Étude.bin" and "étude.bin" name one file. This is the
// portable form of that table: the simple upper-case mapping of the Basic
// Multilingual Plane, where the capital's own small letter is the unit itself
// (final sigma, dotless i and long s keep their case); code points beyond the
// plane keep theirs too.
uint32_t upperCaseUnit(uint32_t codePoint);
// Upper-cases every code point of valid UTF-8 as above.
std::string upperCaseName(const std::string& utf8);

// Texts for the caller. A name in a message is cut at 120 bytes (with "..."),
// so a message stays short however long the name.
std::string shortName(const std::string& name);
// Every byte below 0x20 and 0x7F becomes '?': a NUL would end a C string
// early, a line break would forge a line. With `keepLineBreaks`, CR and LF
// stay (the archive comment's own lines). One byte for one, so UTF-8 and
// double-byte code pages stay whole (neither uses these bytes inside a character).
std::string shownText(std::string text, bool keepLineBreaks = false);

// Matches '*' and '?' wildcards, as the include and exclude lists use them.
bool wildcardMatch(const std::string& pattern, const std::string& name, bool caseSensitive);

}  // namespace uz
