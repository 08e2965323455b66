/*
 * Builds an in-memory index of a ZIP archive from its central directory. findEndRecord scans the
 * file's tail for the end record, then follows an optional Zip64 locator to the 64-bit record that
 * supersedes it. readArchiveIndex checks the directory's bounds and entry count, then streams the
 * directory through a RangeReader, and readCentralHeader parses one record at a time, including
 * its Zip64 and time extra fields. locateEntryData and findOverlappingEntry come later, once the
 * index exists: the first finds each entry's data, and the second checks that no two entries share
 * bytes.
 */
#include "zip_format.h"

#include <algorithm>
#include <numeric>

#include "bytes.h"

namespace uz {
namespace {

constexpr uint64_t maxCommentLength = 0xffff;
// Upper bound on the up-front reserve, so a large claimed count cannot force a large allocation
// before any record is read.
constexpr uint64_t maxReservedEntries = 16384;
constexpr uint32_t zip64Marker32 = 0xffffffffu;
constexpr uint16_t zip64Marker16 = 0xffffu;
// Entry times are kept in 100-nanosecond ticks counted from 1601, the NTFS scale, and Unix seconds
// are converted into it.
constexpr int64_t ticksPerSecond = 10'000'000;
constexpr int64_t secondsFrom1601To1970 = 11'644'473'600;

// Host systems named in the high byte of "version made by".
constexpr unsigned hostDos = 0, hostUnix = 3, hostNtfs = 11, hostVfat = 14, hostOsx = 19;
constexpr uint32_t dosFolderAttribute = 0x10, dosReparsePointAttribute = 0x400;
constexpr uint32_t unixTypeMask = 0170000, unixLinkType = 0120000;

// Reads a byte range of the archive front to back through a bounded buffer, so
// that a directory of any size never sits in memory whole.
class RangeReader {
public:
    RangeReader(ArchiveSource& source, uint64_t begin, uint64_t end) : source_(source), next_(begin), end_(end) {}

    // Fails when the range runs out or a read fails; readFailed() tells the two apart, which lets
    // callers report a short directory as damage instead of an I/O error.
    bool read(uint8_t* out, size_t length) {
        while (length > 0) {
            if (pos_ == filled_ && !refill()) return false;
            size_t part = std::min(length, filled_ - pos_);
            std::copy_n(buffer_.data() + pos_, part, out);
            pos_ += part;
            out += part;
            length -= part;
        }
        return true;
    }
    // True only when every byte of the range has been handed out, so the caller can detect bytes
    // left over after the last record.
    bool atEnd() const { return pos_ == filled_ && next_ == end_; }
    bool readFailed() const { return readFailed_; }

private:
    bool refill() {
        if (next_ == end_) return false;
        // Never reads past end_, so a record cannot pull in bytes from beyond the directory's
        // range.
        size_t part = size_t(std::min<uint64_t>(bufferSize, end_ - next_));
        buffer_.resize(bufferSize);
        if (!source_.readAt(next_, buffer_.data(), part)) {
            readFailed_ = true;
            return false;
        }
        next_ += part;
        pos_ = 0;
        filled_ = part;
        return true;
    }

    static constexpr size_t bufferSize = 64 * 1024;
    ArchiveSource& source_;
    uint64_t next_, end_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0, filled_ = 0;
    bool readFailed_ = false;
};

template <typename Visit>
void forEachExtraField(const uint8_t* extra, size_t length, Visit visit) {
    size_t at = 0;
    // A malformed tail (padding some writers leave) ends the walk rather than the entry.
    while (length - at >= 4) {
        uint16_t id = readLe16(extra + at);
        uint16_t size = readLe16(extra + at + 2);
        // A field that claims more bytes than remain stops the walk. Since size never exceeds
        // length-at-4, at never passes length and the subtraction cannot wrap.
        if (size > length - at - 4) return;
        visit(id, extra + at + 4, size_t(size));
        at += 4 + size_t(size);
    }
}

// Reads the Zip64 extra field: each 64-bit value is present only when its
// 32-bit field in the header holds the marker.
bool applyZip64Extra(const uint8_t* data, size_t size, bool needSize, bool needCompressed, bool needOffset,
                     Entry& entry) {
    size_t at = 0;
    // The values sit in a fixed order: size, compressed size, then offset. Only the flagged ones
    // are present, so if only the offset is flagged, the first 8 bytes are the offset.
    auto take = [&](uint64_t& field) {
        if (size - at < 8) return false;
        field = readLe64(data + at);
        at += 8;
        return true;
    };
    if (needSize && !take(entry.size)) return false;
    if (needCompressed && !take(entry.compressedSize)) return false;
    if (needOffset && !take(entry.localHeaderOffset)) return false;
    return true;
}

void applyTimeExtra(uint16_t id, const uint8_t* data, size_t size, Entry& entry, bool& haveNtfs) {
    // An NTFS time wins whatever its position. If it comes first, haveNtfs blocks the
    // extended-time field; if it comes later, it overwrites that field's value.
    if (id == extra_id::ntfs && size >= 4) {
        // Attribute tags follow 4 reserved bytes; tag 1 holds the three file times.
        forEachExtraField(data + 4, size - 4, [&](uint16_t tag, const uint8_t* value, size_t length) {
            if (tag == 1 && length >= 24) {
                uint64_t ticks = readLe64(value);
                // A zero time, or one too large for a signed tick count, is ignored.
                if (ticks != 0 && ticks < uint64_t(INT64_MAX)) {
                    entry.time.hasUtc = true;
                    entry.time.utcTicks = int64_t(ticks);
                    haveNtfs = true;
                }
            }
        });
    } else if (id == extra_id::extendedTime && size >= 5 && (data[0] & 1) && !haveNtfs) {
        // The modification time is only present when bit 0 of the flags byte is set. It is read as
        // signed, so values at or above 2^31 mean times before 1970; a value of 0 gives
        // 11,644,473,600 seconds of ticks.
        int32_t unixSeconds = int32_t(readLe32(data + 1));
        entry.time.hasUtc = true;
        entry.time.utcTicks = (int64_t(unixSeconds) + secondsFrom1601To1970) * ticksPerSecond;
    }
}

struct EndRecord {
    uint64_t diskNumber = 0, directoryDisk = 0, entriesOnDisk = 0, totalEntries = 0;
    uint64_t directorySize = 0, directoryOffset = 0;
    // This is the end record's own position, or the Zip64 record's offset when one exists.
    uint64_t directoryLimit = 0;  // the directory must end by here
    uint64_t totalDisks = 1;
};

IndexResult findEndRecord(ArchiveSource& source, EndRecord& end, std::string& comment) {
    const uint64_t fileSize = source.size();
    if (fileSize < end_record::fixedSize) return {IndexError::notZip, "the file is too short"};
    // An end record is at most 22 fixed bytes plus a 65535-byte comment from the end of the file,
    // so this tail is the only region that needs scanning.
    const size_t tailSize = size_t(std::min<uint64_t>(fileSize, end_record::fixedSize + maxCommentLength));
    const uint64_t tailStart = fileSize - tailSize;
    std::vector<uint8_t> tail(tailSize);
    if (!source.readAt(tailStart, tail.data(), tailSize)) return {IndexError::readFailed, "reading its end failed"};

    // The last end record whose comment fits; one that ends exactly at the end of
    // the file wins over one followed by stray bytes.
    long found = -1;
    // The scan runs from the last possible start downwards. The first candidate whose comment fits
    // is kept, but a lower candidate whose comment reaches exactly to the end of the file replaces
    // it. For example, with a 130-byte tail, a record at 50 with a 58-byte comment beats one at
    // 100 with no comment.
    for (long at = long(tailSize - end_record::fixedSize); at >= 0; --at) {
        const uint8_t* p = tail.data() + at;
        if (readLe32(p) != signature::endRecord) continue;
        uint64_t commentEnd = uint64_t(at) + end_record::fixedSize + readLe16(p + end_record::commentLength);
        if (commentEnd > tailSize) continue;
        if (found < 0) found = at;
        if (commentEnd == tailSize) {
            found = at;
            break;
        }
    }
    if (found < 0) return {IndexError::notZip, "no ZIP end record was found"};
    const uint8_t* p = tail.data() + found;
    const uint64_t endPosition = tailStart + uint64_t(found);
    end.diskNumber = readLe16(p + end_record::diskNumber);
    end.directoryDisk = readLe16(p + end_record::directoryDisk);
    end.entriesOnDisk = readLe16(p + end_record::entriesOnDisk);
    end.totalEntries = readLe16(p + end_record::totalEntries);
    end.directorySize = readLe32(p + end_record::directorySize);
    end.directoryOffset = readLe32(p + end_record::directoryOffset);
    end.directoryLimit = endPosition;
    comment.assign(reinterpret_cast<const char*>(p + end_record::fixedSize), readLe16(p + end_record::commentLength));

    // The Zip64 locator, when present, ends exactly where the end record begins. Without one, the
    // 16- and 32-bit values read above stand.
    if (endPosition < zip64_locator::fixedSize) return {};
    uint8_t locator[zip64_locator::fixedSize];
    if (!source.readAt(endPosition - zip64_locator::fixedSize, locator, sizeof locator))
        return {IndexError::readFailed, "reading its Zip64 locator failed"};
    if (readLe32(locator) != signature::zip64Locator) return {};

    const uint64_t locatorPosition = endPosition - zip64_locator::fixedSize;
    const uint64_t recordOffset = readLe64(locator + zip64_locator::recordOffset);
    end.totalDisks = readLe32(locator + zip64_locator::totalDisks);
    if (readLe32(locator + zip64_locator::recordDisk) != 0 || end.totalDisks > 1)
        return {IndexError::multiDisk, ""};
    // The Zip64 record must end by the locator, and the directory must then end by the Zip64
    // record.
    if (!rangeFits(recordOffset, zip64_end_record::fixedSize, locatorPosition))
        return {IndexError::damaged, "its Zip64 end record lies outside the file"};
    uint8_t record[zip64_end_record::fixedSize];
    if (!source.readAt(recordOffset, record, sizeof record))
        return {IndexError::readFailed, "reading its Zip64 end record failed"};
    if (readLe32(record) != signature::zip64EndRecord)
        return {IndexError::damaged, "its Zip64 end record is missing"};
    end.diskNumber = readLe32(record + zip64_end_record::diskNumber);
    end.directoryDisk = readLe32(record + zip64_end_record::directoryDisk);
    end.entriesOnDisk = readLe64(record + zip64_end_record::entriesOnDisk);
    end.totalEntries = readLe64(record + zip64_end_record::totalEntries);
    end.directorySize = readLe64(record + zip64_end_record::directorySize);
    end.directoryOffset = readLe64(record + zip64_end_record::directoryOffset);
    end.directoryLimit = recordOffset;
    return {};
}

IndexResult readCentralHeader(RangeReader& reader, uint64_t fileSize, Entry& entry) {
    uint8_t fixed[central_header::fixedSize];
    // Both reads go through the reader, so a record cannot extend past the directory's declared
    // range.
    if (!reader.read(fixed, sizeof fixed))
        return {reader.readFailed() ? IndexError::readFailed : IndexError::damaged,
                "the directory holds fewer entries than its end record counts"};
    if (readLe32(fixed) != signature::centralHeader)
        return {IndexError::damaged, "a directory record has a wrong signature"};
    const size_t nameLength = readLe16(fixed + central_header::nameLength);
    const size_t extraLength = readLe16(fixed + central_header::extraLength);
    const size_t commentLength = readLe16(fixed + central_header::commentLength);
    std::vector<uint8_t> variable(nameLength + extraLength + commentLength);
    if (!reader.read(variable.data(), variable.size()))
        return {reader.readFailed() ? IndexError::readFailed : IndexError::damaged,
                "a directory record runs past the directory"};

    entry.versionMadeBy = readLe16(fixed + central_header::versionMadeBy);
    entry.flags = readLe16(fixed + central_header::flags);
    entry.method = readLe16(fixed + central_header::method);
    entry.time.dosTime = readLe16(fixed + central_header::time);
    entry.time.dosDate = readLe16(fixed + central_header::date);
    entry.crc = readLe32(fixed + central_header::crc);
    entry.compressedSize = readLe32(fixed + central_header::compressedSize);
    entry.size = readLe32(fixed + central_header::size);
    entry.externalAttributes = readLe32(fixed + central_header::externalAttributes);
    entry.localHeaderOffset = readLe32(fixed + central_header::localHeaderOffset);
    entry.rawName.assign(reinterpret_cast<const char*>(variable.data()), nameLength);

    // A field that holds the 32-bit marker takes its real value from the Zip64 extra field, and a
    // missing or short Zip64 extra field makes the entry damaged.
    const bool needSize = entry.size == zip64Marker32;
    const bool needCompressed = entry.compressedSize == zip64Marker32;
    const bool needOffset = entry.localHeaderOffset == zip64Marker32;
    const uint16_t diskStart = readLe16(fixed + central_header::diskStart);
    bool haveZip64 = false, haveNtfs = false, zip64Ok = true;
    forEachExtraField(variable.data() + nameLength, extraLength, [&](uint16_t id, const uint8_t* data, size_t size) {
        // Only the first Zip64 field counts; later ones go to applyTimeExtra, which ignores their
        // id.
        if (id == extra_id::zip64 && !haveZip64) {
            haveZip64 = true;
            zip64Ok = applyZip64Extra(data, size, needSize, needCompressed, needOffset, entry);
        } else {
            applyTimeExtra(id, data, size, entry, haveNtfs);
        }
    });
    if ((needSize || needCompressed || needOffset) && (!haveZip64 || !zip64Ok))
        return {IndexError::damaged, "a directory record lacks its Zip64 sizes"};
    if (diskStart != 0 && diskStart != zip64Marker16) return {IndexError::multiDisk, ""};
    if (!rangeFits(entry.localHeaderOffset, local_header::fixedSize, fileSize))
        return {IndexError::damaged, "an entry's offset lies outside the file"};
    // A rough bound only; locateEntryData checks the exact data range against the directory later.
    if (entry.compressedSize > fileSize)
        return {IndexError::damaged, "an entry's compressed size is larger than the file"};
    return {};
}

}  // namespace

bool Entry::isFolder() const {
    // A trailing slash or backslash marks a folder for any host. The attribute test applies only
    // to DOS-like hosts and also requires a size of zero.
    if (!rawName.empty() && (rawName.back() == '/' || rawName.back() == '\\')) return true;
    unsigned host = versionMadeBy >> 8;
    bool dosLike = host == hostDos || host == hostNtfs || host == hostVfat;
    return dosLike && (externalAttributes & dosFolderAttribute) && size == 0;
}

bool Entry::isLink() const {
    unsigned host = versionMadeBy >> 8;
    // Unix hosts keep st_mode in the high 16 bits; for example, 0120777 << 16 is a link.
    if (host == hostUnix || host == hostOsx) return ((externalAttributes >> 16) & unixTypeMask) == unixLinkType;
    bool dosLike = host == hostDos || host == hostNtfs || host == hostVfat;
    return dosLike && (externalAttributes & dosReparsePointAttribute);
}

IndexResult readArchiveIndex(ArchiveSource& source, ArchiveIndex& index) {
    EndRecord end;
    IndexResult found = findEndRecord(source, end, index.comment);
    if (found.error != IndexError::none) return found;
    // Only single-disk archives are accepted, so the disk numbers must be 0 and this disk's count
    // must equal the total.
    if (end.diskNumber != 0 || end.directoryDisk != 0 || end.entriesOnDisk != end.totalEntries)
        return {IndexError::multiDisk, ""};
    if (!rangeFits(end.directoryOffset, end.directorySize, end.directoryLimit))
        return {IndexError::damaged, "its directory lies outside the file"};
    // Each record takes at least its fixed part, so a count that cannot fit is a lie
    // (and must not size any allocation).
    if (end.totalEntries > end.directorySize / central_header::fixedSize)
        return {IndexError::damaged, "its entry count does not match its directory"};

    index.directoryOffset = end.directoryOffset;
    index.entries.clear();
    // The count only fits the directory's size; a sparse file of many gigabytes
    // can claim hundreds of millions of entries. Room is made up front for a
    // bounded number; beyond it the list grows with the entries actually read.
    index.entries.reserve(size_t(std::min<uint64_t>(end.totalEntries, maxReservedEntries)));
    RangeReader reader(source, end.directoryOffset, end.directoryOffset + end.directorySize);
    for (uint64_t i = 0; i < end.totalEntries; ++i) {
        Entry entry;
        IndexResult read = readCentralHeader(reader, source.size(), entry);
        if (read.error != IndexError::none) return read;
        index.entries.push_back(std::move(entry));
    }
    // The records that were counted must use up the directory exactly; leftover bytes are treated
    // as damage.
    if (!reader.atEnd()) return {IndexError::damaged, "its directory holds more than its end record counts"};
    return {};
}

LocateError locateEntryData(ArchiveSource& source, uint64_t directoryOffset, Entry& entry) {
    // The local header is read again because its name and extra lengths can differ from the
    // central record's, and they decide where the data begins.
    if (!rangeFits(entry.localHeaderOffset, local_header::fixedSize, directoryOffset))
        return LocateError::outsideArchive;
    uint8_t header[local_header::fixedSize];
    if (!source.readAt(entry.localHeaderOffset, header, sizeof header)) return LocateError::readFailed;
    if (readLe32(header) != signature::localHeader) return LocateError::badHeader;
    const uint64_t dataOffset = entry.localHeaderOffset + local_header::fixedSize +
                                readLe16(header + local_header::nameLength) +
                                readLe16(header + local_header::extraLength);
    // The data must end by the start of the central directory, not merely by the end of the file.
    if (!rangeFits(dataOffset, entry.compressedSize, directoryOffset)) return LocateError::outsideArchive;
    entry.dataOffset = dataOffset;
    return LocateError::none;
}

// The returned index refers to entries, not to the sorted order.
long findOverlappingEntry(const std::vector<Entry>& entries, const std::vector<bool>& located) {
    std::vector<size_t> order;
    for (size_t i = 0; i < entries.size(); ++i)
        if (located[i]) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return entries[a].localHeaderOffset < entries[b].localHeaderOffset;
    });
    // previousEnd is the furthest data end seen so far. For example, an entry at 0 whose data ends
    // at 130 makes an entry at 100 an overlap. When two entries share an offset, the sort does not
    // fix which of them is reported.
    uint64_t previousEnd = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const Entry& e = entries[order[k]];
        if (k > 0 && e.localHeaderOffset < previousEnd) return long(order[k]);
        previousEnd = std::max(previousEnd, e.dataOffset + e.compressedSize);
    }
    return -1;
}

const char* methodName(uint16_t m) {
    // Any other method number yields "Unknown".
    switch (m) {
    case 0: return "Stored";
    case 1: return "Shrunk";
    case 6: return "Imploded";
    case 8: return "Deflated";
    case 9: return "Deflate64";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "XZ";
    case 98: return "PPMd";
    case 99: return "AES";
    default: return "Unknown";
    }
}

}  // namespace uz
