// What the window search reads of each window and the two tests that it
// applies, kept apart so that they can be checked on their own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace modGen {

// Whether text matches pattern, where each '*' stands for any run of
// characters (possibly none) and every other character must be equal,
// case-sensitively.
bool MatchesPattern(const std::wstring& text, const std::wstring& pattern);

// A window's whole title, in any script and of any length; empty when it
// cannot be read.
std::wstring WindowTitle(HWND window);

// The wanted control identifier as a signed 32-bit integer, converted as the
// run time converts a variant holding text: decimal ("2", " -7 ", "2.5"
// rounds half to even), hexadecimal "&H..." or octal "&O..." (8 hex digits
// wrap to negative values, as "&HFFFFFFFF" is -1). Raises error 13 (type
// mismatch) for other text and error 6 (overflow) for values beyond 32 bits.
int32_t ControlIdValue(const std::wstring& value);

}  // namespace modGen
