// The Windows side of the file seam: wide calls on \\?\ paths, so that names
// reach the disk exactly as the archive gives them (after the name checks).
#pragma once

#include <memory>
#include <string>

#include "file_seam.h"

namespace uz {

std::wstring widen(const std::string& text, unsigned codePage);
std::string narrow(const std::wstring& text, unsigned codePage);

// The long-path form in which every path goes to Windows, so that no limit of
// 260 characters applies: full, repeated separators collapsed, behind the
// \\?\ prefix (\\?\UNC\ for a share). A path already in that form, and a
// device path (\\.\), stay as they are.
std::wstring fullWidePath(const std::wstring& path);
// The extraction folder in that form, without a trailing backslash (but for a drive's root).
std::wstring folderWidePath(const std::wstring& folder);
// Where an entry's path (UTF-8, '/' between components) lies in a folder given by folderWidePath.
std::wstring entryWidePath(const std::wstring& folder, const std::string& path);

// `error` receives the system's words in UTF-8.
std::unique_ptr<ArchiveSource> openWindowsArchive(const std::wstring& path, std::string& error);

// Creates the extraction folder if it is missing.
std::unique_ptr<FileSystem> openWindowsFolder(const std::wstring& root, std::string& error);

}  // namespace uz
