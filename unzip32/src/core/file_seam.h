// The seam between the portable core and the platform: reading the archive,
// creating folders and writing files. The Windows side lives in the DLL, the
// POSIX side serves the native tests, the fuzzer and the benchmark.
//
// Paths given to a FileSystem are relative to its extraction folder, in UTF-8,
// with '/' between components, and have already passed the name checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace uz {

struct IoError {
    enum Kind { none, failed, diskFull };
    Kind kind = none;
    std::string detail;  // the system's own words, UTF-8

    explicit operator bool() const { return kind != none; }
    static IoError fail(std::string why) { return {failed, std::move(why)}; }
    static IoError full(std::string why) { return {diskFull, std::move(why)}; }
};

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`. Workers call it concurrently.
    virtual bool readAt(uint64_t offset, void* buffer, size_t length) = 0;
};

// An entry's time: the DOS local time always, a UTC time when an extra field gave one.
struct EntryTime {
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    bool hasUtc = false;
    int64_t utcTicks = 0;  // 100 ns units since 1601-01-01 UTC, as Windows counts
};

// A file being written under a temporary name beside its final one; destroying
// it without commit() removes the temporary file, so a damaged entry leaves nothing.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual IoError write(const void* data, size_t length) = 0;
    // Gives the file its time and then its final name, replacing an existing file.
    virtual IoError commit(const EntryTime& time) = 0;
};

enum class PathKind { missing, file, folder, other };

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual PathKind probe(const std::string& path) = 0;
    // Two paths with one key name one file. Windows compares names without
    // regard to case over all of Unicode; the POSIX side keys names the same
    // way, so that both sides order the same entries.
    virtual std::string nameKey(const std::string& path) = 0;
    // Creates one folder whose parent exists. A folder already there is fine;
    // a file or a link in its place is an error.
    virtual IoError makeFolder(const std::string& path) = 0;
    // Called from worker threads; the parent folder already exists.
    virtual IoError createFile(const std::string& path, std::unique_ptr<OutputFile>& file) = 0;
    virtual IoError setFolderTime(const std::string& path, const EntryTime& time) = 0;
};

}  // namespace uz
