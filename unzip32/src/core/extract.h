// The extraction engine: reads the archive through ArchiveSource, writes
// through FileSystem and talks to the caller through Host, whose routines it
// calls only on the thread that called extractArchive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_seam.h"

namespace uz {

// Kinds of failure; resultCode() maps each to the result table of unzip32.h.
enum class Problem {
    none,
    archiveUnreadable,
    notZip,
    damagedArchive,
    damagedEntry,
    badPassword,
    noPassword,
    unsupported,
    multiDisk,
    unsafeName,
    writeFailed,
    diskFull,
    cancelled,
    badCall,
    noMemory,
};
int resultCode(Problem problem);

enum class OverwriteAnswer { yes, no, cancel };

struct ListingLine {
    uint64_t size = 0;
    uint64_t compressedSize = 0;  // without the encryption header
    int ratioPercent = 0;         // space saved by compression
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    std::string name;  // UTF-8
    std::string method;
    uint32_t crc = 0;
    bool encrypted = false;
};

// The caller's routines. Texts are UTF-8; the DLL converts them to the ANSI code page.
class Host {
public:
    virtual ~Host() = default;
    virtual void print(const std::string& text) = 0;  // one message, ending with a newline
    virtual bool canAskOverwrite() const { return false; }
    virtual OverwriteAnswer askOverwrite(const std::string& path) { (void)path; return OverwriteAnswer::no; }
    // Returns no value when the caller declines.
    virtual std::optional<std::string> supplyPassword(const std::string& prompt, const std::string& entryName) = 0;
    virtual void addListingLine(const ListingLine& line) = 0;
    virtual void confirmEntry(const std::string& name) = 0;
};

struct Settings {
    bool listOnly = false;          // ExtractList
    bool testOnly = false;          // TestZip
    bool overwrite = false;         // OverWriteFiles
    bool promptOverwrite = false;   // PromptOverwrite
    bool honorDirectories = true;   // HonorDirectories
    bool spaceToUnderscore = false; // SpaceToUnderScore
    bool displayComment = false;    // DisplayComment
    bool caseSensitive = false;     // CaseSensitive: how include and exclude patterns match
    int messageLevel = 1;           // 0 silent, 1 problems, 2 and a closing line
    int verbose = 0;                // 1: a line per entry
    std::vector<std::string> include, exclude;  // UTF-8 wildcard patterns; empty include = all
    std::string archiveName;        // UTF-8, for messages
    int threads = -1;               // worker threads; -1 picks from the processor count, 0 none
};

// Extracts, tests or lists the archive; returns the result code of unzip32.h.
// `files` may be null when listing or testing. Nothing is thrown: running out
// of memory, or any other fault that stops the work, gives a message naming
// the archive and UZ_ERR_NO_MEMORY.
int extractArchive(ArchiveSource& source, FileSystem* files, Host& host, const Settings& settings) noexcept;

// The message when something stops the whole call: memory that ran out, or a
// fault nobody foresaw. An empty archive name is left out.
std::string stoppedMessage(const std::string& archiveName, bool outOfMemory);

// For failures before any archive is read: prints the message and returns its code.
int reportFailure(Host& host, const Settings& settings, Problem problem, const std::string& message);

}  // namespace uz
