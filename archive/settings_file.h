// The launcher's settings file QOX.ini, read as Windows reads an
// initialisation file, at any path length: Windows' own profile functions
// stop at the classic limit of 260 characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings_file {

// The file's bytes; no value when there is no file at that path. Raises the
// run time's error for a file that is there but cannot be read (locked,
// access denied, a folder of that name).
std::optional<std::string> Read(const std::wstring& path);

// The file's text: UTF-16 (little- or big-endian) or UTF-8 after its
// byte-order mark, otherwise the ANSI code page.
std::wstring Text(std::string_view bytes);

// The value of a key in a section, as Windows finds it: section and key names
// compared without regard to case, blanks around names and values dropped,
// the first section of that name and its first key of that name taken, one
// pair of matching double or single quotes around the value removed. No value
// when the section or the key is missing, or the key has no "=".
std::optional<std::wstring> Value(std::wstring_view text, std::wstring_view section, std::wstring_view key);

}  // namespace settings_file
