#include "fso.h"

#include <windows.h>

#include "rt_error.h"
#include "win_handles.h"

namespace rt {
namespace {

const wchar_t kSource[] = L"Scripting.FileSystemObject";

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The attributes that a file's Attributes property may change (read-only,
// hidden, system and archive), and those that Windows would otherwise clear
// when the others are set.
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void ClearReadOnly(const std::wstring& path, DWORD attrs) {
    if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
}

// Removes a folder link (junction or symbolic link) itself, through a handle
// to the link: Windows opens the link, not its target, when asked to. A
// handle that shows no reparse point is the target (Wine opens a Unix
// symbolic link's target whatever it is asked), and then nothing is removed.
void RemoveFolderLink(const std::wstring& link, bool force) {
    Handle handle(CreateFileW(link.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) RaiseWin32(GetLastError(), kSource);
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic))
        RaiseWin32(GetLastError(), kSource);
    if (!(basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) Raise(kErrPathFileAccess, kSource);
    if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) {
        if (!force) Raise(kErrPermissionDenied, kSource);
        FILE_BASIC_INFO writable{};  // times of 0 stay as they are
        writable.FileAttributes =
            basic.FileAttributes & (kSettableAttributes | kKeptAttributes) & ~FILE_ATTRIBUTE_READONLY;
        if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(handle.get(), FileBasicInfo, &writable, sizeof writable))
            RaiseWin32(GetLastError(), kSource);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition))
        RaiseWin32(GetLastError(), kSource);
}

// Removes a folder tree. A link (junction or symbolic link) is removed itself,
// never followed, so nothing outside the tree is touched.
void RemoveTree(const std::wstring& folder, bool force) {
    WIN32_FIND_DATAW fd;
    FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &fd));
    if (find) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = folder + L"\\" + name;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && !force) Raise(kErrPermissionDenied, kSource);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    if (force) ClearReadOnly(child, fd.dwFileAttributes);
                    RemoveTree(child, force);
                } else {
                    RemoveFolderLink(child, force);
                }
                continue;
            }
            if (force) ClearReadOnly(child, fd.dwFileAttributes);
            if (!::DeleteFileW(child.c_str())) RaiseWin32(GetLastError(), kSource);
        } while (FindNextFileW(find.get(), &fd));
    }
    find.reset();
    if (!RemoveDirectoryW(folder.c_str())) {
        DWORD e = GetLastError();
        RaiseWin32(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND
                                                                          : ERROR_ACCESS_DENIED,
                   kSource);
    }
}

DWORD WindowsAttributes(const std::wstring& longPath) { return GetFileAttributesW(longPath.c_str()); }
bool IsFolder(DWORD a) { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY); }
bool IsFile(DWORD a) { return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY); }

// Every path goes to Windows in its long-path form, so that a session tree
// deeper than the classic limit is found and removed like any other.
class WindowsFileSystemObject final : public FileSystemObject {
public:
    bool FolderExists(const std::wstring& path) override { return IsFolder(WindowsAttributes(LongPathForm(path))); }

    bool FileExists(const std::wstring& path) override { return IsFile(WindowsAttributes(LongPathForm(path))); }

    void DeleteFolder(const std::wstring& folder, bool force) override {
        const std::wstring path = LongPathForm(folder);
        DWORD a = WindowsAttributes(path);
        if (!IsFolder(a)) Raise(kErrPathNotFound, kSource);
        if ((a & FILE_ATTRIBUTE_READONLY) && !force) Raise(kErrPermissionDenied, kSource);
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveFolderLink(path, force);
            return;
        }
        if (force) ClearReadOnly(path, a);
        RemoveTree(path, force);
    }

    void DeleteFile(const std::wstring& file, bool force) override {
        const std::wstring path = LongPathForm(file);
        DWORD a = WindowsAttributes(path);
        if (!IsFile(a)) Raise(kErrFileNotFound, kSource);
        if (a & FILE_ATTRIBUTE_READONLY) {
            if (!force) Raise(kErrPermissionDenied, kSource);
            ClearReadOnly(path, a);
        }
        if (!::DeleteFileW(path.c_str())) RaiseWin32(GetLastError(), kSource);
    }

    void CopyFile(const std::wstring& sourceFile, const std::wstring& targetFile, bool overwrite) override {
        const std::wstring source = LongPathForm(sourceFile), target = LongPathForm(targetFile);
        if (!IsFile(WindowsAttributes(source))) Raise(kErrFileNotFound, kSource);
        DWORD t = WindowsAttributes(target);
        if (t != INVALID_FILE_ATTRIBUTES) {
            if (t & FILE_ATTRIBUTE_DIRECTORY) Raise(kErrPermissionDenied, kSource);
            if (!overwrite) Raise(kErrFileAlreadyExists, kSource);
            if (t & FILE_ATTRIBUTE_READONLY) Raise(kErrPermissionDenied, kSource);
        }
        if (!::CopyFileW(source.c_str(), target.c_str(), FALSE)) RaiseWin32(GetLastError(), kSource);
    }

    int32_t Attributes(const std::wstring& file) override {
        DWORD a = WindowsAttributes(LongPathForm(file));
        if (!IsFile(a)) Raise(kErrFileNotFound, kSource);
        return static_cast<int32_t>(a);
    }

    void SetAttributes(const std::wstring& file, int32_t attributes) override {
        const std::wstring path = LongPathForm(file);
        DWORD a = WindowsAttributes(path);
        if (!IsFile(a)) Raise(kErrFileNotFound, kSource);
        DWORD wanted = (a & kKeptAttributes) | (static_cast<DWORD>(attributes) & kSettableAttributes);
        if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileAttributesW(path.c_str(), wanted)) RaiseWin32(GetLastError(), kSource);
    }
};

FileSystemObjectMaker& Maker() {
    static FileSystemObjectMaker maker;
    return maker;
}

}  // namespace

std::unique_ptr<FileSystemObject> CreateFileSystemObject() {
    std::unique_ptr<FileSystemObject> fso =
        Maker() ? Maker()() : std::make_unique<WindowsFileSystemObject>();
    if (!fso) Raise(kErrCantCreateObject);
    return fso;
}

void SetFileSystemObjectMaker(FileSystemObjectMaker maker) { Maker() = std::move(maker); }

std::wstring LongPathForm(const std::wstring& path) {
    if (path.empty() || StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
    // Windows makes the path full and reads its separators as it always
    // does; the long-path form itself takes every character as it stands.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return path;
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    return full;
}

}  // namespace rt
