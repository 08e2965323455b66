// Reading the ZIP directory: the end record (and its Zip64 form), the central
// directory and each entry's local header, with every size and offset checked
// against the file before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_seam.h"

namespace uz {

namespace signature {
constexpr uint32_t localHeader = 0x04034b50;
constexpr uint32_t centralHeader = 0x02014b50;
constexpr uint32_t endRecord = 0x06054b50;
constexpr uint32_t zip64EndRecord = 0x06064b50;
constexpr uint32_t zip64Locator = 0x07064b50;
}  // namespace signature

// Named offsets of the fixed parts of each record.
namespace end_record {
constexpr size_t signature = 0, diskNumber = 4, directoryDisk = 6, entriesOnDisk = 8, totalEntries = 10,
                 directorySize = 12, directoryOffset = 16, commentLength = 20, fixedSize = 22;
}
namespace zip64_locator {
constexpr size_t signature = 0, recordDisk = 4, recordOffset = 8, totalDisks = 16, fixedSize = 20;
}
namespace zip64_end_record {
constexpr size_t signature = 0, recordSize = 4, diskNumber = 16, directoryDisk = 20, entriesOnDisk = 24,
                 totalEntries = 32, directorySize = 40, directoryOffset = 48, fixedSize = 56;
}
namespace central_header {
constexpr size_t signature = 0, versionMadeBy = 4, versionNeeded = 6, flags = 8, method = 10, time = 12,
                 date = 14, crc = 16, compressedSize = 20, size = 24, nameLength = 28, extraLength = 30,
                 commentLength = 32, diskStart = 34, internalAttributes = 36, externalAttributes = 38,
                 localHeaderOffset = 42, fixedSize = 46;
}
namespace local_header {
constexpr size_t signature = 0, versionNeeded = 4, flags = 6, method = 8, time = 10, date = 12, crc = 14,
                 compressedSize = 18, size = 22, nameLength = 26, extraLength = 28, fixedSize = 30;
}
namespace extra_id {
constexpr uint16_t zip64 = 0x0001, ntfs = 0x000a, extendedTime = 0x5455;
}
namespace entry_flag {
constexpr uint16_t encrypted = 1u << 0, dataDescriptor = 1u << 3, strongEncryption = 1u << 6,
                   utf8Name = 1u << 11;
}
namespace method {
constexpr uint16_t stored = 0, deflated = 8, aesEncrypted = 99;
}
constexpr uint32_t encryptionHeaderSize = 12;

struct Entry {
    std::string rawName;  // the name's bytes as the archive stores them
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t externalAttributes = 0;
    uint64_t compressedSize = 0;  // includes the encryption header
    uint64_t size = 0;
    uint64_t localHeaderOffset = 0;
    EntryTime time;

    // Set by locateEntryData: where the (possibly encrypted) data begins.
    uint64_t dataOffset = 0;

    bool encrypted() const { return flags & entry_flag::encrypted; }
    bool utf8Name() const { return flags & entry_flag::utf8Name; }
    bool isFolder() const;
    bool isLink() const;
    // The byte that the last byte of a right password's decrypted header equals.
    uint8_t passwordCheckByte() const {
        return (flags & entry_flag::dataDescriptor) ? uint8_t(time.dosTime >> 8) : uint8_t(crc >> 24);
    }
};

struct ArchiveIndex {
    std::vector<Entry> entries;
    std::string comment;  // raw bytes
    uint64_t directoryOffset = 0;
};

enum class IndexError { none, readFailed, notZip, damaged, multiDisk };

struct IndexResult {
    IndexError error = IndexError::none;
    std::string detail;  // what exactly is wrong, for the message
};

// Reads and checks the end record and the whole central directory.
IndexResult readArchiveIndex(ArchiveSource& source, ArchiveIndex& index);

enum class LocateError { none, readFailed, badHeader, outsideArchive };

// Reads an entry's local header to find its data, and checks that the data ends
// before the central directory.
LocateError locateEntryData(ArchiveSource& source, uint64_t directoryOffset, Entry& entry);

// Refuses archives whose entries share bytes: they are how small archives
// expand into enormous output. Expects every entry located; returns the index
// of an entry that overlaps its predecessor, or -1.
long findOverlappingEntry(const std::vector<Entry>& entries, const std::vector<bool>& located);

const char* methodName(uint16_t method);

}  // namespace uz
