// The file-system object of the scripting run time, with the operations that
// the launcher uses. Paths name what Windows reads them to name (a forward
// slash as a backslash, a run of separators as one) and may be longer than the
// classic limit of 260 characters: the object hands them to Windows in their
// long-path form. Failures raise the run time's numbered errors (53, 70, 76, ...).
#pragma once

#include <windows.h>
// The run time's method names, not the Windows macros of the same names.
#undef DeleteFile
#undef CopyFile

#include <cstdint>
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
    // A file's attributes, as the run time's File object has them
    // (kAttributeReadOnly, ...); raises error 53 when there is no such file.
    virtual int32_t Attributes(const std::wstring& path) = 0;
    virtual void SetAttributes(const std::wstring& path, int32_t attributes) = 0;
};

constexpr int32_t kAttributeReadOnly = 1;

// A path in the form in which Windows takes paths of any length: a full path
// with every separator a single backslash, behind "\\?\" (a drive path) or
// "\\?\UNC\" (a share). A path already in that form, a device path
// ("\\.\...") and the empty text stay as they are.
std::wstring LongPathForm(const std::wstring& path);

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
