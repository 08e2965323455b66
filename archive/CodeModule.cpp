#include "CodeModule.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app.h"
#include "fso.h"
#include "msgbox.h"
#include "rt_error.h"
#include "settings_file.h"
#include "text.h"

namespace CodeModule {

std::wstring DownloadFolder;

std::wstring LastMessageText;
std::wstring PrintedText;
std::wstring ListingText;
int16_t ListingLineCount = 0;
int16_t PasswordDeclined = 0;
bool LibraryNotLoaded = false;
std::wstring SettingsFileNotRead;

// The callbacks must have exactly the library's calling convention and arguments.
static_assert(std::is_same_v<decltype(&CollectPrintedText), UzCollectPrintedText>);
static_assert(std::is_same_v<decltype(&AskOverwrite), UzAskOverwrite>);
static_assert(std::is_same_v<decltype(&SupplyPassword), UzSupplyPassword>);
static_assert(std::is_same_v<decltype(&AddListingLine), UzAddListingLine>);
static_assert(std::is_same_v<decltype(&ConfirmEntry), UzConfirmEntry>);

namespace {

constexpr wchar_t kLibraryName[] = L"unzip32.dll";
constexpr wchar_t kRunUnzipSource[] = L"CodeModule::RunUnzip";
constexpr wchar_t kDefaultArchivePassword[] = L"morvekaln";

constexpr int32_t kPrintedChunkLimit = 32801;  // bytes of one printed chunk that are kept
constexpr size_t kNameLimit = 256;             // bytes of a file or entry name that are read
constexpr int32_t kPasswordRoom = 257;         // bytes of the password buffer that may be written
constexpr size_t kListingWidth = 80;

// Loaded at the first call and kept until the program ends: the library may
// still own threads or memory that the launcher cannot see.
HMODULE g_library = nullptr;
UzpVersion2Fn g_uzpVersion2 = nullptr;
WizSingleEntryUnzipFn g_wizSingleEntryUnzip = nullptr;

// The first error that a callback let out during the library call; it cannot
// unwind through the library's C frames, so RunUnzip raises it afterwards.
std::exception_ptr g_callbackError;

void KeepCallbackError() noexcept {
    if (!g_callbackError) g_callbackError = std::current_exception();
}

// A file in the application folder (a drive root keeps its one backslash).
std::wstring InLauncherFolder(const wchar_t* name) {
    std::wstring folder = rt::App::Path();
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder + name;
}

// unzip32.dll in the launcher's folder. Loaded by its full path, so that no
// other library of that name (in the system folder, on the PATH, in the
// current folder) ever stands in for it; its own dependencies are looked up
// from that folder on, as for the launcher itself.
std::wstring LibraryPath() {
    std::wstring path = InLauncherFolder(kLibraryName);
    // Beyond the classic limit only the long-path form names the file.
    return path.size() < MAX_PATH ? path : rt::LongPathForm(path);
}

HMODULE Library() {
    if (g_library == nullptr) {
        g_library = LoadLibraryExW(LibraryPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (g_library == nullptr) {
            DWORD error = GetLastError();
            LibraryNotLoaded = true;
            if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                rt::Raise(rt::kErrFileNotFound, L"", L"File not found: " + std::wstring(kLibraryName));
            rt::Raise(rt::kErrDllNotFound, L"", L"Error in loading DLL: " + std::wstring(kLibraryName));
        }
    }
    return g_library;
}

// An entry is looked up at its first call and kept once found; while it is
// missing, every call looks it up again.
template <class Fn>
Fn Entry(Fn& kept, const char* name) {
    if (kept == nullptr) {
        FARPROC address = GetProcAddress(Library(), name);
        if (address == nullptr) {
            LibraryNotLoaded = true;
            rt::Raise(rt::kErrDllEntryPointNotFound, L"",
                      L"Can't find DLL entry point " + rt::FromAnsi(name) + L" in " + kLibraryName);
        }
        kept = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
    }
    return kept;
}

std::string AnsiPathForLibrary(const std::wstring& path) {
    std::optional<std::string> ansi = rt::ToAnsiExact(path);
    if (!ansi)
        rt::Raise(rt::kErrPathNotFound, L"",
                  L"Path not found: the system's code page cannot hold the name " + path);
    return *ansi;
}

void* SlotFor(uintptr_t routine) { return reinterpret_cast<void*>(CallbackAddress(routine)); }

template <class Fn>
uintptr_t AddressOf(Fn routine) {
    return reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(routine));
}

// Blanks up to the last byte of the field, which ends the text.
template <size_t N>
void FillBlankText(char (&field)[N]) {
    std::memset(field, ' ', N - 1);
    field[N - 1] = '\0';
}

// Listing columns are counted from 1, as the listing's layout gives them.
void PutAt(std::wstring& line, size_t column, std::wstring_view text) {
    std::copy(text.begin(), text.end(), line.begin() + static_cast<ptrdiff_t>(column - 1));
}

std::wstring LastChars(const std::wstring& text, size_t count) {
    return text.size() > count ? text.substr(text.size() - count) : text;
}

// A "0" before the number, then its last two characters: 7 gives 07, 2013 gives 13.
std::wstring TwoDigitField(int16_t value) { return LastChars(L"0" + std::to_wstring(value), 2); }

// A blank in place of the sign of a number that is not negative: 7 gives " 7".
std::wstring HourField(int16_t value) {
    return LastChars((value < 0 ? L"" : L" ") + std::to_wstring(value), 2);
}

// Right-aligned in seven columns; a longer number keeps its last seven characters.
std::wstring SizeField(int32_t value) {
    std::wstring text = std::to_wstring(value);
    return text.size() >= 7 ? LastChars(text, 7) : std::wstring(7 - text.size(), L' ') + text;
}

std::wstring ListingHeaderLine() {
    std::wstring line(kListingWidth, L' ');
    PutAt(line, 1, L"Filename:");
    PutAt(line, 53, L"Size");
    PutAt(line, 62, L"Date");
    PutAt(line, 71, L"Time");
    return line;
}

// QOX.ini in the application folder.
std::wstring SettingsFilePath() { return InLauncherFolder(L"QOX.ini"); }

}  // namespace

uintptr_t CallbackAddress(uintptr_t address) { return address; }

std::wstring ArchivePassword() {
    const std::wstring file = SettingsFilePath();
    try {
        std::optional<std::string> bytes = settings_file::Read(file);
        if (!bytes) return kDefaultArchivePassword;
        return settings_file::Value(settings_file::Text(*bytes), L"Archive", L"Password")
            .value_or(kDefaultArchivePassword);
    } catch (...) {
        // A QOX.ini that is there but cannot be read never stands for the
        // default: the launcher names the file to the publisher.
        SettingsFileNotRead = file;
        throw;
    }
}

int32_t RunUnzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir, int16_t bExtractNewer,
                 int16_t bSpaceToUnderScore, int16_t bPromptOverwrite, int16_t iMessageLevel,
                 int16_t bWriteToStdOut, int16_t bTestZip, int16_t iExtractList, int16_t bExtractOnlyNewer,
                 int16_t bDisplayComment, int16_t bHonorDirectories, int16_t bOverWriteFiles,
                 int16_t bConvertCRtoCRLF, int16_t bVerbose, int16_t bCaseSensitive, int16_t iPrivilege) {
    try {
        LastMessageText.clear();
        ListingText.clear();
        PrintedText.clear();
        ListingLineCount = 0;
        PasswordDeclined = 0;
        LibraryNotLoaded = false;
        SettingsFileNotRead.clear();
        g_callbackError = nullptr;

        // The library takes its texts in the ANSI code page; these copies live
        // until the call returns. A path that the code page cannot hold would
        // reach the library as another path (the nearest letters, or "?"), and
        // entries could go into another folder: it never reaches the library.
        std::string archivePath = AnsiPathForLibrary(sZipFileName);
        std::string extractFolder = AnsiPathForLibrary(sExtractDir);

        // The record's order is the library's, not the order of the arguments.
        UnzipOptions options{};
        options.ExtractOnlyNewer = bExtractOnlyNewer;
        options.SpaceToUnderScore = bSpaceToUnderScore;
        options.PromptOverwrite = bPromptOverwrite;
        options.MessageLevel = iMessageLevel;
        options.WriteToStdOut = bWriteToStdOut;
        options.TestZip = bTestZip;
        options.ExtractList = iExtractList;
        options.ExtractNewer = bExtractNewer;
        options.DisplayComment = bDisplayComment;
        options.HonorDirectories = bHonorDirectories;
        options.OverWriteFiles = bOverWriteFiles;
        options.ConvertCRtoCRLF = bConvertCRtoCRLF;
        options.Verbose = bVerbose;
        options.CaseSensitive = bCaseSensitive;
        options.Privilege = iPrivilege;
        options.ArchivePath = archivePath.data();
        options.ExtractFolder = extractFolder.data();

        UnzipCallbacks callbacks{};
        callbacks.slot[UZ_SLOT_COLLECT_PRINTED_TEXT - 1] = SlotFor(AddressOf(&CollectPrintedText));
        callbacks.slot[UZ_SLOT_ASK_OVERWRITE - 1] = SlotFor(AddressOf(&AskOverwrite));
        callbacks.slot[UZ_SLOT_SUPPLY_PASSWORD - 1] = SlotFor(AddressOf(&SupplyPassword));
        callbacks.slot[UZ_SLOT_ADD_LISTING_LINE - 1] = SlotFor(AddressOf(&AddListingLine));
        callbacks.slot[UZ_SLOT_CONFIRM_ENTRY - 1] = SlotFor(AddressOf(&ConfirmEntry));

        UnzipVersion version{};
        version.size = sizeof(UnzipVersion);
        FillBlankText(version.a);
        FillBlankText(version.b);
        FillBlankText(version.c);

        EntryNameList includeNames{};
        EntryNameList excludeNames{};

        Entry(g_uzpVersion2, "UzpVersion2")(&version);
        int32_t result = Entry(g_wizSingleEntryUnzip, "Wiz_SingleEntryUnzip")(0, includeNames, 0, excludeNames,
                                                                              &options, &callbacks);
        if (g_callbackError) std::rethrow_exception(std::exchange(g_callbackError, nullptr));
        return result;
    } catch (...) {
        rt::RaiseAgain(rt::CurrentExceptionAsError(), kRunUnzipSource);
    }
}

int32_t UZ_API CollectPrintedText(const char* text, int32_t length) {
    try {
        std::wstring chunk;
        rt::ResumeNext([&] {
            chunk = rt::AnsiBytesToText(text, static_cast<size_t>(std::clamp(length, 0, kPrintedChunkLimit)));
        });
        // A chunk that starts a new line stands for the line break alone.
        rt::ResumeNext([&] {
            if (!chunk.empty() && chunk.front() == L'\n') chunk = L"\r\n";
        });
        rt::ResumeNext([&] { PrintedText += chunk; });
        rt::ResumeNext([&] { LastMessageText = PrintedText; });
    } catch (...) {
        KeepCallbackError();
    }
    return 0;
}

int32_t UZ_API AskOverwrite(const char* existingFile) {
    try {
        std::wstring name = rt::AnsiBytesToText(existingFile, kNameLimit);
        int reply = rt::MsgBox(L"Overwrite " + name + L"?", MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON1,
                               std::wstring(L"RunUnZip32 - File Already Exists!"));
        if (reply == IDNO) return UZ_OVERWRITE_NO;
        if (reply == IDCANCEL) return UZ_OVERWRITE_CANCEL;
        return UZ_OVERWRITE_YES;
    } catch (...) {
        // The question sets no trap of its own; the error goes to RunUnzip, and
        // meanwhile no existing file is overwritten.
        KeepCallbackError();
        return UZ_OVERWRITE_CANCEL;
    }
}

int32_t UZ_API SupplyPassword(char* buffer, int32_t size, const char* /*prompt*/, const char* /*entryName*/) {
    int32_t answer = UZ_PASSWORD_NONE;
    try {
        if (PasswordDeclined == 1) return answer;
        std::wstring password;
        rt::ResumeNext([&] { password = ArchivePassword(); });
        if (password.empty()) {
            PasswordDeclined = 1;
            return answer;
        }
        const std::string bytes = rt::ToAnsi(password);
        const size_t room = buffer == nullptr || size <= 0 ? 0 : static_cast<size_t>(std::min(size, kPasswordRoom));
        // A password cut to fit would only fail later as a wrong one: decline instead.
        if (bytes.empty() || bytes.size() + 1 > room) return answer;
        std::memset(buffer, 0, room);
        std::memcpy(buffer, bytes.data(), bytes.size());
        answer = UZ_PASSWORD_WRITTEN;
    } catch (...) {
        rt::Err().Set(rt::CurrentExceptionAsError());
    }
    return answer;
}

void UZ_API AddListingLine(int32_t size, int32_t /*compressedSize*/, int32_t /*ratioPercent*/, int32_t month,
                           int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t /*reserved*/,
                           const char* entryName, const char* /*method*/, uint32_t /*crc*/,
                           int32_t /*encrypted*/) {
    try {
        // Words 4 to 8 count by their low 16 bits only.
        auto low16 = [](int32_t word) { return static_cast<int16_t>(static_cast<uint16_t>(word & 0xFFFF)); };
        rt::ResumeNext([&] {
            if (ListingLineCount == 0) ListingText = ListingHeaderLine() + L"\r\n";
        });
        std::wstring line(kListingWidth, L' ');
        rt::ResumeNext([&] {
            std::wstring name = rt::AnsiBytesToText(entryName, kNameLimit);
            PutAt(line, 1, name.substr(0, 50));
            PutAt(line, 51, SizeField(size));
            PutAt(line, 60, TwoDigitField(low16(month)) + L"/" + TwoDigitField(low16(day)) + L"/" +
                                TwoDigitField(low16(year)));
            PutAt(line, 70, HourField(low16(hour)) + L":" + TwoDigitField(low16(minute)));
        });
        rt::ResumeNext([&] { ListingText += line + L"\r\n"; });
        // The count stops at the 16-bit limit, so the header is never written twice.
        rt::ResumeNext([&] {
            if (ListingLineCount == INT16_MAX) rt::Raise(rt::kErrOverflow);
            ++ListingLineCount;
        });
    } catch (...) {
        KeepCallbackError();
    }
}

int32_t UZ_API ConfirmEntry(const char* /*entryName*/, int32_t /*length*/) { return 0; }

}  // namespace CodeModule
