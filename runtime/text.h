// Texts of the run time: UTF-16, as the forms run time keeps them. Windows
// functions called through their ANSI forms get a copy in the ANSI code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt {

std::string ToAnsi(std::wstring_view text);
// The text in the ANSI code page only when it comes back unchanged: ToAnsi
// puts the code page's nearest letter ("Lukasz" for "\u0141ukasz") or a "?" in
// place of a character that the code page lacks, and a path so converted names
// another file. Nothing when the text does not survive.
std::optional<std::string> ToAnsiExact(std::wstring_view text);
std::wstring FromAnsi(std::string_view bytes);
// Bytes in a given Windows code page (CP_UTF8, ...) as text.
std::wstring FromCodePage(std::string_view bytes, unsigned codePage);
// One byte read by itself, as the ANSI code page gives that byte value.
wchar_t AnsiByteToChar(unsigned char byte);
// Up to `limit` bytes, stopping before the first NUL, each byte turned by itself.
std::wstring AnsiBytesToText(const char* bytes, size_t limit);

std::wstring UCase(std::wstring_view text);
// Leading and trailing spaces removed (spaces only, as the run time's Trim does).
std::wstring Trim(std::wstring_view text);
// Exact, case-sensitive search from the first character.
bool Contains(std::wstring_view text, std::wstring_view part);

}  // namespace rt
