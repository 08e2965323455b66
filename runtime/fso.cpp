#include "fso.h"

#include <windows.h>

#include "rt_error.h"
#include "win_handles.h"

namespace rt {
namespace {

const wchar_t kSource[] = L"Scripting.FileSystemObject";

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

void ClearReadOnly(const std::wstring& path, DWORD attrs) {
    if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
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
            if (force) ClearReadOnly(child, fd.dwFileAttributes);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) RemoveTree(child, force);
                else if (!RemoveDirectoryW(child.c_str())) RaiseWin32(GetLastError(), kSource);
                continue;
            }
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

class WindowsFileSystemObject final : public FileSystemObject {
public:
    bool FolderExists(const std::wstring& path) override {
        DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool FileExists(const std::wstring& path) override {
        DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }

    void DeleteFolder(const std::wstring& path, bool force) override {
        if (!FolderExists(path)) Raise(kErrPathNotFound, kSource);
        DWORD a = Attributes(path);
        if ((a & FILE_ATTRIBUTE_READONLY) && !force) Raise(kErrPermissionDenied, kSource);
        if (force) ClearReadOnly(path, a);
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (!RemoveDirectoryW(path.c_str())) RaiseWin32(GetLastError(), kSource);
            return;
        }
        RemoveTree(path, force);
    }

    void DeleteFile(const std::wstring& path, bool force) override {
        if (!FileExists(path)) Raise(kErrFileNotFound, kSource);
        DWORD a = Attributes(path);
        if (a & FILE_ATTRIBUTE_READONLY) {
            if (!force) Raise(kErrPermissionDenied, kSource);
            ClearReadOnly(path, a);
        }
        if (!::DeleteFileW(path.c_str())) RaiseWin32(GetLastError(), kSource);
    }

    void CopyFile(const std::wstring& source, const std::wstring& target, bool overwrite) override {
        if (!FileExists(source)) Raise(kErrFileNotFound, kSource);
        DWORD t = Attributes(target);
        if (t != INVALID_FILE_ATTRIBUTES) {
            if (t & FILE_ATTRIBUTE_DIRECTORY) Raise(kErrPermissionDenied, kSource);
            if (!overwrite) Raise(kErrFileAlreadyExists, kSource);
            if (t & FILE_ATTRIBUTE_READONLY) Raise(kErrPermissionDenied, kSource);
        }
        if (!::CopyFileW(source.c_str(), target.c_str(), FALSE)) RaiseWin32(GetLastError(), kSource);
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

}  // namespace rt
