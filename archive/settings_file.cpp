/*
 * Reads the settings file's bytes at any path length, decodes them by their byte-order mark, and
 * looks up one key in one section, line by line. Read returns no value only when the file or its
 * folder is missing, so callers can tell absence from failure. Value trims names and values with
 * one blank set and compares names ordinally without case.
 */
#include "settings_file.h"

#include <windows.h>

#include "fso.h"
#include "rt_error.h"
#include "text.h"
#include "win_handles.h"

namespace settings_file {
namespace {

// Windows' profile reader takes these as blanks, end-of-file mark included.
bool IsBlank(wchar_t c) {
    // Code 0x1A counts as blank, so a trailing end-of-file mark never becomes part of the last
    // value.
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f' || c == L'\r' || c == L'\n' || c == 0x1A;
}

std::wstring_view WithoutBlanks(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    // This ordinal comparison ignores case and does not depend on the user's locale: "archive"
    // matches "Archive".
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring Utf16(std::string_view bytes, bool bigEndian) {
    std::wstring text;
    text.reserve(bytes.size() / 2);
    // Two bytes make one character, and an odd last byte is dropped. Example: the bytes 41 00 read
    // little-endian give L'A'.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return text;
}

}  // namespace

std::optional<std::string> Read(const std::wstring& path) {
    // All sharing modes are allowed, so a file that another program has open for writing or
    // deletion can still be read.
    rt::Handle file(CreateFileW(rt::LongPathForm(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        rt::RaiseWin32(error);
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) rt::RaiseWin32(GetLastError());
        // A read that returns zero bytes marks the end of the file and ends the loop.
        if (got == 0) return bytes;
        bytes.append(chunk, got);
    }
}

std::wstring Text(std::string_view bytes) {
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    // The UTF-8 mark is tested first, then the two UTF-16 orders; each mark is cut off before
    // decoding.
    if (startsWith("\xEF\xBB\xBF")) return rt::FromCodePage(bytes.substr(3), CP_UTF8);
    if (startsWith("\xFF\xFE")) return Utf16(bytes.substr(2), false);
    if (startsWith("\xFE\xFF")) return Utf16(bytes.substr(2), true);
    return rt::FromAnsi(bytes);
}

std::optional<std::wstring> Value(std::wstring_view text, std::wstring_view section, std::wstring_view key) {
    section = WithoutBlanks(section);
    key = WithoutBlanks(key);
    bool inSection = false;
    while (!text.empty()) {
        size_t end = text.find_first_of(L"\r\n");
        std::wstring_view line = WithoutBlanks(text.substr(0, end));
        // Lines end at either CR or LF, so a CRLF pair yields an empty line that the next check
        // skips.
        text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;

        // A section runs from its header to the next; a "[" line without "]"
        // is no header.
        size_t close = line.front() == L'[' ? line.rfind(L']') : std::wstring_view::npos;
        if (close != std::wstring_view::npos) {
            // Only the first section of the name counts.
            if (inSection) return std::nullopt;
            inSection = SameName(WithoutBlanks(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;

        size_t equals = line.find(L'=');
        if (!SameName(WithoutBlanks(line.substr(0, equals)), key)) continue;
        // A line equal to the key but without "=" stops the search with no value rather than
        // reading on.
        if (equals == std::wstring_view::npos) return std::nullopt;
        std::wstring_view value = WithoutBlanks(line.substr(equals + 1));
        // The value ends at a NUL character, as a C text does.
        value = value.substr(0, value.find(L'\0'));
        // Quotes are removed only as a matching pair: 'a' gives a, while 'a stays as it is.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::wstring(value);
    }
    return std::nullopt;
}

}  // namespace settings_file
