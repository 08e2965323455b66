// Builds ZIP archives byte by byte, so that tests can make exactly the
// archives they need, including hostile ones that no archiver would write.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip_crypto.h"

namespace uztest {

struct TestEntry {
    // Defaults give a deflated, unencrypted, non-Zip64 entry dated by the DOS fields below, with
    // CRC and sizes computed from data.
    std::string name;
    std::string data;
    uint16_t method = 8;            // 0 stored, 8 deflated, or any other number as is
    bool utf8 = false;              // sets flag bit 11
    std::string password;           // non-empty: traditional encryption
    bool descriptor = false;        // sizes and CRC after the data
    bool zip64 = false;             // sizes and offset in the Zip64 extra field
    uint16_t versionMadeBy = 0x0014;
    uint32_t externalAttributes = 0;
    uint16_t dosTime = 0x6000;      // 12:00
    uint16_t dosDate = 0x5a21;      // 2025-01-01
    uint16_t extraFlags = 0;
    // Hostile values that override what the builder computes.
    std::optional<uint32_t> crc;
    std::optional<uint64_t> declaredSize;
    std::optional<uint64_t> declaredCompressedSize;
    std::optional<uint64_t> localOffset;
    std::optional<std::string> payload;  // raw bytes stored as the entry's data
};

struct ArchiveOptions {
    // entryCount, directoryOffset and directorySize replace only the values written into the end
    // records; diskNumber goes into both disk fields of each end record.
    std::string comment;
    bool zip64End = false;
    std::optional<uint64_t> entryCount;
    std::optional<uint64_t> directoryOffset;
    std::optional<uint64_t> directorySize;
    uint16_t diskNumber = 0;
    std::string prefix;  // bytes before the first entry
};

struct BuiltArchive {
    // localOffsets holds each entry's local header position, prefix included; directoryOffset is
    // where the central directory really starts, whatever an override makes the end record claim.
    std::string bytes;
    std::vector<uint64_t> localOffsets;
    uint64_t directoryOffset = 0;
};

// Writes little-endian: 0x1234 becomes 0x34 then 0x12. put32 and put64 build on it, low half
// first.
inline void put16(std::string& out, uint16_t v) {
    out += char(v & 0xff);
    out += char(v >> 8);
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, uint16_t(v & 0xffff));
    put16(out, uint16_t(v >> 16));
}
inline void put64(std::string& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

// Negative window bits make zlib write raw deflate with no header or checksum, the form ZIP
// stores. The buffer is deflateBound plus slack so one Z_FINISH call completes, and it is then cut
// to the bytes produced.
inline std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline uint32_t crcOf(const std::string& data) {
    // Computes ZIP's CRC-32, started from zlib's initial value 0.
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

inline BuiltArchive buildZip(const std::vector<TestEntry>& entries, const ArchiveOptions& options = {}) {
    // Appends each entry's local header and data to out while building its central header in a
    // separate string. It then appends the directory, the Zip64 end record and locator if asked,
    // and the classic end record.
    BuiltArchive built;
    std::string& out = built.bytes;
    out = options.prefix;
    std::string directory;
    for (const TestEntry& e : entries) {
        // The CRC is of e.data even when a raw payload replaces the stored bytes.
        const uint32_t crc = e.crc.value_or(crcOf(e.data));
        // Method 8 deflates the data; any other method stores e.data unchanged.
        std::string body = e.payload ? *e.payload : (e.method == 8 ? rawDeflate(e.data) : e.data);
        uint16_t flags = e.extraFlags;
        if (e.utf8) flags |= 1u << 11;
        if (e.descriptor) flags |= 1u << 3;
        // Sets bit 0 and prefixes the body with a 12-byte encryption header, then encrypts the
        // whole, so the stored size grows by 12.
        if (!e.password.empty()) {
            flags |= 1;
            uz::ZipKeys keys(e.password);
            std::string header = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb";
            // The twelfth header byte is the check byte: the high byte of the DOS time when a data
            // descriptor follows, otherwise the high byte of the CRC.
            header += char(e.descriptor ? uint8_t(e.dosTime >> 8) : uint8_t(crc >> 24));
            std::string sealed = header + body;
            keys.encrypt(reinterpret_cast<uint8_t*>(sealed.data()), sealed.size());
            body = sealed;
        }
        const uint64_t size = e.declaredSize.value_or(e.data.size());
        // Measured after encryption, so it includes the 12-byte header.
        const uint64_t compressed = e.declaredCompressedSize.value_or(body.size());
        const uint64_t offset = out.size();
        built.localOffsets.push_back(offset);

        std::string zip64Extra;
        // The Zip64 extra carries size, compressed size and local offset, 8 bytes each, 24 in all.
        // It goes only into the central header, since the local header's extra length is always 0.
        if (e.zip64) {
            put16(zip64Extra, 0x0001);
            put16(zip64Extra, 24);
            put64(zip64Extra, size);
            put64(zip64Extra, compressed);
            put64(zip64Extra, e.localOffset.value_or(offset));
        }
        // Local header.
        put32(out, 0x04034b50);
        // Version needed is 45 for Zip64 and 20 otherwise.
        put16(out, e.zip64 ? 45 : 20);
        put16(out, flags);
        put16(out, e.method);
        put16(out, e.dosTime);
        put16(out, e.dosDate);
        // With a descriptor, the local CRC and sizes are 0 and the real values follow the data;
        // with Zip64, the sizes hold the 0xffffffff marker.
        put32(out, e.descriptor ? 0 : crc);
        put32(out, e.descriptor ? 0 : e.zip64 ? 0xffffffffu : uint32_t(compressed));
        put32(out, e.descriptor ? 0 : e.zip64 ? 0xffffffffu : uint32_t(size));
        put16(out, uint16_t(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += body;
        // The descriptor keeps 32-bit sizes even for a Zip64 entry.
        if (e.descriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, uint32_t(compressed));
            put32(out, uint32_t(size));
        }
        // Central header.
        put32(directory, 0x02014b50);
        put16(directory, e.versionMadeBy);
        put16(directory, e.zip64 ? 45 : 20);
        put16(directory, flags);
        put16(directory, e.method);
        put16(directory, e.dosTime);
        put16(directory, e.dosDate);
        put32(directory, crc);
        put32(directory, e.zip64 ? 0xffffffffu : uint32_t(compressed));
        put32(directory, e.zip64 ? 0xffffffffu : uint32_t(size));
        put16(directory, uint16_t(e.name.size()));
        put16(directory, uint16_t(zip64Extra.size()));
        // Comment length, starting disk and internal attributes are all zero.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, e.externalAttributes);
        put32(directory, e.zip64 ? 0xffffffffu : uint32_t(e.localOffset.value_or(offset)));
        directory += e.name;
        directory += zip64Extra;
    }
    built.directoryOffset = out.size();
    // The end records use these possibly overridden values, while the directory itself is appended
    // at its true place.
    const uint64_t count = options.entryCount.value_or(entries.size());
    const uint64_t cdOffset = options.directoryOffset.value_or(out.size());
    const uint64_t cdSize = options.directorySize.value_or(directory.size());
    out += directory;
    if (options.zip64End) {
        const uint64_t recordOffset = out.size();
        put32(out, 0x06064b50);
        // The record's size field counts the 44 bytes after it. The locator then points back at
        // recordOffset and gives a total of 1 disk.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, options.diskNumber);
        put32(out, options.diskNumber);
        put64(out, count);
        put64(out, count);
        put64(out, cdSize);
        put64(out, cdOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, options.diskNumber);
    put16(out, options.diskNumber);
    // With zip64End, the classic record holds 0xffff and 0xffffffff markers that send a reader to
    // the Zip64 record.
    put16(out, options.zip64End ? 0xffff : uint16_t(count));
    put16(out, options.zip64End ? 0xffff : uint16_t(count));
    put32(out, options.zip64End ? 0xffffffffu : uint32_t(cdSize));
    put32(out, options.zip64End ? 0xffffffffu : uint32_t(cdOffset));
    put16(out, uint16_t(options.comment.size()));
    out += options.comment;
    return built;
}

}  // namespace uztest
