// The Windows side of the file seam: wide calls on \\?\ paths, so that names
// reach the disk exactly as the archive gives them (after the name checks).
#pragma once

#include <memory>
#include <string>

#include "file_seam.h"

namespace uz {

std::wstring widen(const std::string& text, unsigned codePage);
std::string narrow(const std::wstring& text, unsigned codePage);

// Full path with repeated separators collapsed and the \\?\ prefix added.
std::wstring fullWidePath(const std::wstring& path);

// `error` receives the system's words in UTF-8.
std::unique_ptr<ArchiveSource> openWindowsArchive(const std::wstring& path, std::string& error);

// Creates the extraction folder if it is missing.
std::unique_ptr<FileSystem> openWindowsFolder(const std::wstring& root, std::string& error);

}  // namespace uz
