// The POSIX side of the file seam, for the native tests, the fuzzer and the benchmark.
#pragma once

#include <memory>
#include <string>

#include "file_seam.h"

namespace uz {

std::unique_ptr<ArchiveSource> openPosixArchive(const std::string& path, std::string& error);

// Creates the extraction folder if it is missing.
std::unique_ptr<FileSystem> openPosixFolder(const std::string& root, std::string& error);

}  // namespace uz
