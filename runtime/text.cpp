/*
 * Converts between UTF-16 text and bytes in the ANSI or another code page using the two-call
 * Windows pattern: a first call without a buffer measures the output, and a second fills a buffer
 * of exactly that size. ToAnsiExact rejects any text that does not come back unchanged through
 * FromAnsi. The byte helpers turn each byte on its own, and the rest are small text utilities.
 */
#include "text.h"

#include <windows.h>

namespace rt {

std::string ToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    // Because the length is passed explicitly, n counts only the converted bytes, with no
    // terminating NUL.
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::optional<std::string> ToAnsiExact(std::wstring_view text) {
    if (text.empty()) return std::string();
    // UTF-8 as the ANSI code page takes neither the flag nor the default-character report.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
    const int length = static_cast<int>(text.size());
    int n = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, reportDefault);
    // A zero measure, or any default character reported, already means the text cannot survive.
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), length, out.data(), n, nullptr, reportDefault);
    // The round trip catches changes that the default-character report misses, notably under
    // UTF-8, where no report is requested.
    if (usedDefault || FromAnsi(out) != text) return std::nullopt;
    return out;
}

std::wstring FromCodePage(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::wstring FromAnsi(std::string_view bytes) { return FromCodePage(bytes, CP_ACP); }

wchar_t AnsiByteToChar(unsigned char byte) {
    if (byte < 0x80) return static_cast<wchar_t>(byte);
    char c = static_cast<char>(byte);
    wchar_t w = L'?';
    // Any result other than exactly one character is shown as '?'.
    if (MultiByteToWideChar(CP_ACP, 0, &c, 1, &w, 1) != 1) w = L'?';
    return w;
}

std::wstring AnsiBytesToText(const char* bytes, size_t limit) {
    std::wstring out;
    if (bytes == nullptr) return out;
    for (size_t i = 0; i < limit && bytes[i] != '\0'; ++i)
        out.push_back(AnsiByteToChar(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::wstring UCase(std::wstring_view text) {
    std::wstring out(text);
    if (!out.empty()) CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

std::wstring Trim(std::wstring_view text) {
    size_t b = text.find_first_not_of(L' ');
    // Empty or all-space input yields npos and an empty result. For example, "  ab " gives b=2 and
    // e=3, hence "ab".
    if (b == std::wstring_view::npos) return {};
    size_t e = text.find_last_not_of(L' ');
    return std::wstring(text.substr(b, e - b + 1));
}

bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

}  // namespace rt
