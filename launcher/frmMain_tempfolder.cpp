// The temporary folder: the one definition of the folder into which the
// launcher copies and extracts its sessions, and the check that it is usable.
#include <cstring>
#include <optional>

#include "frmMain.h"
#include "rt_error.h"
#include "text.h"

frmMain::ShortPathNameCall frmMain::ShortPathName = GetShortPathNameW;

namespace {

// The longest temporary folder that the launcher takes, in ANSI bytes with
// the terminating NUL: the buffer that Windows' ANSI call was always given.
constexpr size_t kTempBufferBytes = 255;

// The temporary folder as Windows names it, in full; empty when Windows
// cannot say.
std::wstring RealTempFolder() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return L"";
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.assign(n + 1, L'\0');
    }
}

// What the ANSI call gives when the folder does not fit its buffer: the whole
// buffer as Windows left it.
std::wstring UnfitAnsiBuffer() {
    char buffer[kTempBufferBytes];
    std::memset(buffer, 0, sizeof buffer);
    GetTempPathA(sizeof buffer, buffer);
    return rt::FromAnsi(std::string_view(buffer, sizeof buffer));
}

}  // namespace

std::optional<std::wstring> frmMain::AnsiFormOfFolder(const std::wstring& folder) {
    if (rt::ToAnsiExact(folder)) return folder;
    // Short names are plain ASCII where the volume keeps them.
    std::wstring shortForm(MAX_PATH + 1, L'\0');
    DWORD n = ShortPathName(folder.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
    if (n >= shortForm.size()) {
        shortForm.assign(n + 1, L'\0');
        n = ShortPathName(folder.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
    }
    if (n == 0 || n >= shortForm.size()) return std::nullopt;
    shortForm.resize(n);
    if (!rt::ToAnsiExact(shortForm)) return std::nullopt;
    return shortForm;
}

std::wstring frmMain::GetTempFolder() {
    // The ANSI call would hand over the code page's nearest letters ("Lukasz"
    // for "Łukasz"), which may name another user's folder: the folder is read
    // in full and used only in a form that every ANSI call and the UnZip
    // library take unchanged.
    const std::wstring failed(kTempBufferBytes, L'\0');
    const std::wstring real = RealTempFolder();
    if (real.empty()) return failed;
    std::optional<std::wstring> folder = AnsiFormOfFolder(real);
    if (!folder) return failed;
    if (rt::ToAnsi(*folder).size() >= kTempBufferBytes) return UnfitAnsiBuffer();
    return *folder;
}

bool frmMain::IsUsableTempFolder(const std::wstring& folder) {
    if (folder.size() < 3 || folder.size() >= 255 || folder.back() != L'\\') return false;
    if (folder.find(L'\0') != std::wstring::npos) return false;
    bool drive = iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    bool unc = folder[0] == L'\\' && folder[1] == L'\\';
    if (!drive && !unc) return false;
    DWORD a = GetFileAttributesW(folder.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void frmMain::RequireUsableTempFolder() {
    if (IsUsableTempFolder(GetTempFolder())) return;
    const std::wstring real = RealTempFolder();
    if (!real.empty() && IsUsableTempFolder(real) && !AnsiFormOfFolder(real))
        rt::Raise(rt::kErrPathNotFound, L"",
                  L"Path not found: the temporary folder " + real +
                      L" has a name that the system's code page cannot hold, and no short name that it can. "
                      L"Point TMP and TEMP at a folder whose name the code page can hold.");
    rt::Raise(rt::kErrPathNotFound, L"", L"Path not found: the temporary folder is not usable");
}
