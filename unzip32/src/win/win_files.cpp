/*
 * Implements the file seam on Windows with wide-character calls. It has an archive source that
 * reads by offset, an output that writes a temporary file beside its target and renames it over
 * the target on commit, and a file system rooted at one long-path folder. openWindowsFolder builds
 * that root with folderWidePath and creates any missing folders; WindowsFileSystem then joins
 * every entry path to it with entryWidePath. Errors become IoError values that carry the system's
 * message in UTF-8, with disk-full codes told apart. One process-wide atomic counter numbers the
 * temporary names, so threads writing at once never pick the same one.
 */
#include "win_files.h"

#include <atomic>
#include <vector>

#include "entry_names.h"
#include "win_handles.h"

namespace uz {
namespace {

// Asks the system for the text of an error code in UTF-16; the system allocates the buffer and
// LocalFree releases it. The text is then trimmed and ended with exactly one period.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"";
    if (text) LocalFree(text);
    // Trailing line breaks, spaces and periods all go, so a text that ends in a period and a line
    // break and one that ends in neither both end in a single period after the append below.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    // A code the system has no text for still yields a message, e.g. "system error 1234."
    if (message.empty()) message = L"system error " + std::to_wstring(code);
    return narrow(message, CP_UTF8) + ".";
}

// Both disk-full codes map to IoError::full; every other code maps to IoError::fail.
IoError errorOf(DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return IoError::full(systemMessage(code));
    return IoError::fail(systemMessage(code));
}

IoError lastError() { return errorOf(GetLastError()); }

// Converts an entry's time to the UTC FILETIME that SetFileTime takes. A UTC tick count is split
// into its low and high 32 bits; otherwise the DOS date and time are converted and then shifted
// from local time to UTC. If the DOS conversion fails, the result stays zero-initialized.
FILETIME toFileTime(const EntryTime& time) {
    FILETIME result{};
    if (time.hasUtc) {
        result.dwLowDateTime = DWORD(uint64_t(time.utcTicks));
        result.dwHighDateTime = DWORD(uint64_t(time.utcTicks) >> 32);
        return result;
    }
    FILETIME local{};
    // DOS times are local times.
    if (DosDateTimeToFileTime(time.dosDate, time.dosTime, &local)) LocalFileTimeToFileTime(&local, &result);
    return result;
}

class WindowsArchiveSource final : public ArchiveSource {
public:
    WindowsArchiveSource(FileHandle file, uint64_t size) : file_(std::move(file)), size_(size) {}
    uint64_t size() const override { return size_; }
    // Loops until all length bytes are in, since one ReadFile may return fewer. A failed read, or
    // one that returns no bytes at the end of the file, gives false and leaves the buffer partly
    // filled.
    bool readAt(uint64_t offset, void* buffer, size_t length) override {
        auto* out = static_cast<uint8_t*>(buffer);
        while (length > 0) {
            // Each read carries its own offset, so workers never share a file pointer.
            OVERLAPPED at{};
            at.Offset = DWORD(offset);
            at.OffsetHigh = DWORD(offset >> 32);
            // ReadFile takes a DWORD count, so each call asks for at most 1 GiB; a 3 GiB request
            // takes three calls.
            DWORD part = DWORD(length > (1u << 30) ? (1u << 30) : length);
            DWORD got = 0;
            if (!ReadFile(file_.get(), out, part, &got, &at) || got == 0) return false;
            out += got;
            offset += got;
            length -= got;
        }
        return true;
    }

private:
    FileHandle file_;
    uint64_t size_;
};

// Made before its temporary file, so that the file has an owner to remove it
// from the moment it exists: nothing is allocated after that.
class WindowsOutputFile final : public OutputFile {
public:
    // Only the final path is stored here; the temporary name arrives later through make.
    explicit WindowsOutputFile(std::wstring final) : final_(std::move(final)) {}
    // An output that was never committed, for whatever reason, removes its temporary file. The
    // handle is closed first: the file was opened with no sharing, so deleting it while it is open
    // would fail.
    ~WindowsOutputFile() override {
        if (made_ && !committed_) {
            file_.close();
            DeleteFileW(temporary_.c_str());
        }
    }
    // Creates the temporary file; returns 0, or the system's error code.
    DWORD make(std::wstring temporary) {
        // The name is stored before the file is created, so the destructor already knows it from
        // the moment the file exists.
        temporary_ = std::move(temporary);
        // CREATE_NEW fails on a name that is taken instead of truncating that file, and share mode
        // 0 keeps other openers out while the entry is written.
        FileHandle made(CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        const DWORD error = made.valid() ? 0 : GetLastError();
        // made_ records whether the file exists, so the destructor deletes only a file this object
        // created. A retry with a new name replaces file_.
        made_ = made.valid();
        file_ = std::move(made);
        return error;
    }
    IoError write(const void* data, size_t length) override {
        auto* in = static_cast<const uint8_t*>(data);
        while (length > 0) {
            DWORD part = DWORD(length > (1u << 30) ? (1u << 30) : length);
            DWORD put = 0;
            // A failed WriteFile returns its error at once; a partial write advances the pointer
            // and loops.
            if (!WriteFile(file_.get(), in, part, &put, nullptr)) return lastError();
            in += put;
            length -= put;
        }
        return {};
    }
    // Sets the write time while the handle is still open, then closes the handle, since a close
    // can report a late write error. Only then is the temporary renamed over the final name.
    // committed_ is set after the rename alone, so if any step fails the destructor removes the
    // temporary file.
    IoError commit(const EntryTime& time) override {
        FILETIME written = toFileTime(time);
        SetFileTime(file_.get(), nullptr, nullptr, &written);
        if (!file_.close()) return lastError();
        // MOVEFILE_REPLACE_EXISTING lets the rename replace a file of the final name. The
        // temporary lives in the same folder, so the move stays on one volume.
        if (!MoveFileExW(temporary_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING)) return lastError();
        committed_ = true;
        return {};
    }

private:
    FileHandle file_;
    std::wstring temporary_, final_;
    bool made_ = false, committed_ = false;
};

// Shared by every WindowsFileSystem in the process. fetch_add gives each temporary name its own
// number, even when workers create files at the same time.
std::atomic<uint64_t> temporaryCounter{0};

class WindowsFileSystem final : public FileSystem {
public:
    explicit WindowsFileSystem(std::wstring root) : root_(std::move(root)) {}

    // A reparse point is reported as other before the folder test, so a junction or symbolic link
    // is never taken for a folder to write into.
    PathKind probe(const std::string& path) override {
        DWORD attributes = GetFileAttributesW(full(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::other;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::folder;
        return PathKind::file;
    }

    std::string nameKey(const std::string& path) override {
        // The file system's own casing rules (not the linguistic ones), as it compares names.
        std::wstring wide = widen(path, CP_UTF8);
        // An empty path, or one that the mapping fails on, serves as its own key.
        if (wide.empty()) return path;
        std::wstring upper(wide.size(), L'\0');
        int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), int(wide.size()), upper.data(),
                                   int(upper.size()), nullptr, nullptr, 0);
        if (length <= 0) return path;
        upper.resize(size_t(length));
        return narrow(upper, CP_UTF8);
    }

    // A name that already exists counts as success only when it is a real folder. Any other
    // failure of CreateDirectoryW is returned as it is.
    IoError makeFolder(const std::string& path) override {
        const std::wstring whole = full(path);
        if (CreateDirectoryW(whole.c_str(), nullptr)) return {};
        if (GetLastError() != ERROR_ALREADY_EXISTS) return lastError();
        DWORD attributes = GetFileAttributesW(whole.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
        // A junction planted in the folder must not carry later entries elsewhere.
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return IoError::fail("a file or link named " + shortName(path) + " is in the way.");
        return {};
    }

    // Makes the output before its temporary file, then tries up to 100 names in the target's
    // folder. Only a name that is already taken leads to another try; any other error ends the
    // call. The temporary stays beside the final file so that commit can rename it.
    IoError createFile(const std::string& path, std::unique_ptr<OutputFile>& file) override {
        std::wstring final = full(path);
        const std::wstring folder = final.substr(0, final.rfind(L'\\') + 1);
        auto output = std::make_unique<WindowsOutputFile>(std::move(final));
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Names read ~uz<process id>-<counter>.part, so two processes writing into one folder
            // do not choose the same name.
            std::wstring temporary = folder + L"~uz" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(temporaryCounter.fetch_add(1)) + L".part";
            const DWORD error = output->make(std::move(temporary));
            if (error == 0) {
                file = std::move(output);
                return {};
            }
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return errorOf(error);
        }
        return IoError::fail("no temporary name is free.");
    }

    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; only the folder's write
    // time is changed.
    IoError setFolderTime(const std::string& path, const EntryTime& time) override {
        FileHandle folder(CreateFileW(full(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.valid()) return lastError();
        FILETIME written = toFileTime(time);
        if (!SetFileTime(folder.get(), nullptr, nullptr, &written)) return lastError();
        return {};
    }

private:
    // Every path handed to Windows passes through here, placed under the long-path root.
    std::wstring full(const std::string& path) const { return entryWidePath(root_, path); }
    std::wstring root_;  // from folderWidePath
};

}  // namespace

// Converts in two passes: the first call measures the result and the second fills it. Empty input
// returns empty at once, because MultiByteToWideChar rejects a length of zero.
std::wstring widen(const std::string& text, unsigned codePage) {
    if (text.empty()) return {};
    int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// The same two passes in the other direction, with the same early return for empty input.
std::string narrow(const std::wstring& text, unsigned codePage) {
    if (text.empty()) return {};
    int length = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// GetFullPathNameW is called twice, first for the size it needs and then to fill the buffer. If it
// fails, the path comes back unchanged and without the prefix.
std::wstring fullWidePath(const std::wstring& path) {
    // Already in that form, or a device, which has no long-path form.
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    full.resize(length);
    // GetFullPathNameW keeps doubled separators; the prefixed form would not forgive them.
    std::wstring cleaned;
    for (size_t i = 0; i < full.size(); ++i) {
        wchar_t c = full[i] == L'/' ? L'\\' : full[i];
        // The condition i > 1 keeps the two leading backslashes of a share path. Any later run of
        // separators collapses to one, e.g. C:\Temp\\out becomes C:\Temp\out.
        if (c == L'\\' && i > 1 && !cleaned.empty() && cleaned.back() == L'\\') continue;
        cleaned += c;
    }
    // A share such as \\server\share\out becomes \\?\UNC\server\share\out.
    if (cleaned.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + cleaned.substr(2);
    return L"\\\\?\\" + cleaned;
}

std::wstring folderWidePath(const std::wstring& folder) {
    std::wstring full = fullWidePath(folder);
    // A drive's root keeps its backslash (\\?\C:\).
    while (full.size() > 7 && full.back() == L'\\') full.pop_back();
    return full;
}

// An empty entry path names the folder itself. Otherwise a backslash is added only when the folder
// does not already end in one, as a drive root does.
std::wstring entryWidePath(const std::wstring& folder, const std::string& path) {
    if (path.empty()) return folder;
    std::wstring relative = widen(path, CP_UTF8);
    for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
    return folder.empty() || folder.back() == L'\\' ? folder + relative : folder + L"\\" + relative;
}

// Opens the archive for reading and shares only reading and deletion with others. Its size is
// taken once here and served from then on.
std::unique_ptr<ArchiveSource> openWindowsArchive(const std::wstring& path, std::string& error) {
    FileHandle file(CreateFileW(fullWidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = systemMessage(GetLastError());
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        error = systemMessage(GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsArchiveSource>(std::move(file), uint64_t(size.QuadPart));
}

std::unique_ptr<FileSystem> openWindowsFolder(const std::wstring& root, std::string& error) {
    std::wstring full = folderWidePath(root);
    // Create the folder and its missing parents; the drive or share part already exists.
    for (size_t at = full.find(L'\\', 4); ; at = full.find(L'\\', at + 1)) {
        std::wstring prefix = full.substr(0, at);
        DWORD attributes = GetFileAttributesW(prefix.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(prefix.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS && at == std::wstring::npos) {
            error = systemMessage(GetLastError());
            return nullptr;
        }
        if (at == std::wstring::npos) break;
    }
    // Whatever the loop did, the root must now be a folder.
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "it is not a folder.";
        return nullptr;
    }
    return std::make_unique<WindowsFileSystem>(full);
}

}  // namespace uz
