// The file-system object of the scripting run time, with the operations that
// the launcher uses. Paths go to Windows exactly as the caller built them.
// Failures raise the run time's numbered errors (53, 70, 76, ...).
#pragma once

#include <windows.h>
// The run time's method names, not the Windows macros of the same names.
#undef DeleteFile
#undef CopyFile

#include <functional>
#include <memory>
#include <string>

namespace rt {

class FileSystemObject {
public:
    virtual ~FileSystemObject() = default;
    virtual bool FolderExists(const std::wstring& path) = 0;
    virtual bool FileExists(const std::wstring& path) = 0;
    // Removes the folder and everything in it; with force, read-only files too.
    virtual void DeleteFolder(const std::wstring& path, bool force) = 0;
    // Removes the file; with force, also when it is read-only.
    virtual void DeleteFile(const std::wstring& path, bool force) = 0;
    // Copies a file; with overwrite, onto a target that may exist.
    virtual void CopyFile(const std::wstring& source, const std::wstring& target, bool overwrite) = 0;
};

// Creates a file-system object; raises error 429 when it cannot be created.
std::unique_ptr<FileSystemObject> CreateFileSystemObject();

// Tests put another maker in place of the real one; an empty function restores it.
using FileSystemObjectMaker = std::function<std::unique_ptr<FileSystemObject>()>;
void SetFileSystemObjectMaker(FileSystemObjectMaker maker);

// A routine's file-system object: created at its first use, released when the
// routine returns.
class LazyFileSystemObject {
public:
    FileSystemObject* operator->() {
        if (!fso_) fso_ = CreateFileSystemObject();
        return fso_.get();
    }

private:
    std::unique_ptr<FileSystemObject> fso_;
};

}  // namespace rt
