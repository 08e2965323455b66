// libFuzzer target: archive bytes in, extraction (and a listing) into a
// scratch folder out. A crash, a hang, any file appearing beside the
// extraction folder, and any text for the caller that is not one short line
// free of control bytes are findings.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "extract.h"
#include "posix_files.h"
#include "zip_format.h"

namespace {

namespace fs = std::filesystem;

class BytesSource final : public uz::ArchiveSource {
public:
    BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, size_t length) override {
        if (offset > size_ || length > size_ - offset) return false;
        std::memcpy(buffer, data_ + offset, length);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// No byte below 0x20 and no 0x7F: a NUL would cut the caller's C string, a
// line break forge a line.
void requireShown(const std::string& text) {
    for (char c : text)
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7f) std::abort();
}

class FuzzHost final : public uz::Host {
public:
    void print(const std::string& text) override {
        // Each message is one short line: names in it are cut at 120 bytes.
        if (text.empty() || text.back() != '\n' || text.size() > 400) std::abort();
        requireShown(text.substr(0, text.size() - 1));
        printed += text.size();
    }
    bool canAskOverwrite() const override { return true; }
    uz::OverwriteAnswer askOverwrite(const std::string& path) override {
        requireShown(path);
        return uz::OverwriteAnswer::yes;
    }
    std::optional<std::string> supplyPassword(const std::string& prompt, const std::string& name) override {
        requireShown(prompt);
        requireShown(name);
        // The first request gets the password the seeds use, the next a wrong one.
        if (++requests > 2) return std::nullopt;
        return requests == 1 ? std::string("pw") : std::string("wrong");
    }
    void addListingLine(const uz::ListingLine& line) override { requireShown(line.name); }
    void confirmEntry(const std::string& name) override { requireShown(name); }
    size_t printed = 0;
    int requests = 0;
};

fs::path scratchRoot() {
    static fs::path root = [] {
        char pattern[] = "/tmp/uz-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return fs::path(made);
    }();
    return root;
}

// Where the sizes, offsets and counts of an archive's records lie: the fields
// that byte-level mutations seldom hit whole.
struct Field {
    size_t at;
    size_t width;
};

void addZip64Fields(const uint8_t* data, size_t size, size_t extraAt, size_t extraLength, std::vector<Field>& fields) {
    size_t at = extraAt;
    const size_t end = std::min(size, extraAt + extraLength);
    while (end - at >= 4 && at < end) {
        const uint16_t id = uz::readLe16(data + at);
        const size_t length = uz::readLe16(data + at + 2);
        if (id == uz::extra_id::zip64)
            for (size_t value = 0; value + 8 <= length && at + 4 + value + 8 <= end; value += 8)
                fields.push_back({at + 4 + value, 8});
        at += 4 + length;
    }
}

std::vector<Field> numericFields(const uint8_t* data, size_t size) {
    namespace ch = uz::central_header;
    namespace lh = uz::local_header;
    namespace er = uz::end_record;
    namespace z64 = uz::zip64_end_record;
    std::vector<Field> fields;
    for (size_t at = 0; at + 4 <= size; ++at) {
        const uint32_t signature = uz::readLe32(data + at);
        if (signature == uz::signature::centralHeader && uz::rangeFits(at, ch::fixedSize, size)) {
            for (size_t field : {ch::compressedSize, ch::size, ch::localHeaderOffset}) fields.push_back({at + field, 4});
            for (size_t field : {ch::nameLength, ch::extraLength, ch::diskStart}) fields.push_back({at + field, 2});
            const size_t nameLength = uz::readLe16(data + at + ch::nameLength);
            addZip64Fields(data, size, at + ch::fixedSize + nameLength, uz::readLe16(data + at + ch::extraLength), fields);
        } else if (signature == uz::signature::localHeader && uz::rangeFits(at, lh::fixedSize, size)) {
            for (size_t field : {lh::compressedSize, lh::size}) fields.push_back({at + field, 4});
            for (size_t field : {lh::nameLength, lh::extraLength}) fields.push_back({at + field, 2});
        } else if (signature == uz::signature::endRecord && uz::rangeFits(at, er::fixedSize, size)) {
            for (size_t field : {er::directorySize, er::directoryOffset}) fields.push_back({at + field, 4});
            for (size_t field : {er::entriesOnDisk, er::totalEntries, er::commentLength}) fields.push_back({at + field, 2});
        } else if (signature == uz::signature::zip64EndRecord && uz::rangeFits(at, z64::fixedSize, size)) {
            for (size_t field : {z64::entriesOnDisk, z64::totalEntries, z64::directorySize, z64::directoryOffset})
                fields.push_back({at + field, 8});
        } else if (signature == uz::signature::zip64Locator && uz::rangeFits(at, uz::zip64_locator::fixedSize, size)) {
            fields.push_back({at + uz::zip64_locator::recordOffset, 8});
        }
    }
    return fields;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Half the mutations set one size, offset or count field of a record to a
// value at a boundary (or next to the one it holds); the rest are libFuzzer's
// own, which use the dictionary of signatures and boundary values.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    const std::vector<Field> fields = numericFields(data, size);
    if (fields.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    const Field field = fields[random() % fields.size()];
    static const uint64_t boundaries[] = {0,          1,          0x7f,       0xff,
                                          0xffff,     0x7fffffff, 0xfffffffe, 0xffffffff,
                                          1ull << 32, INT64_MAX,  1ull << 63, UINT64_MAX};
    uint64_t value = boundaries[random() % std::size(boundaries)];
    if (random() % 4 == 0) {
        value = 0;
        for (size_t i = 0; i < field.width; ++i) value |= uint64_t(data[field.at + i]) << (8 * i);
        value += uint64_t(int64_t(random() % 33) - 16);
    }
    for (size_t i = 0; i < field.width; ++i) data[field.at + i] = uint8_t(value >> (8 * i));
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = scratchRoot();
    const fs::path out = root / "out";
    std::string error;
    auto files = uz::openPosixFolder(out.string(), error);
    if (!files) std::abort();
    BytesSource source(data, size);
    for (int mode = 0; mode < 2; ++mode) {
        FuzzHost host;
        uz::Settings settings;
        settings.messageLevel = 2;
        settings.overwrite = true;
        settings.listOnly = mode == 1;
        settings.threads = mode == 0 ? 0 : 2;
        settings.archiveName = "fuzz.zip";
        uz::extractArchive(source, files.get(), host, settings);
        // The message stays short however many entries fail: at most 8 problems
        // in full and the closing lines, each cut to one short line.
        if (host.printed > 4096) std::abort();
    }
    for (const auto& item : fs::directory_iterator(root))
        if (item.path().filename() != "out") std::abort();  // something escaped the folder
    fs::remove_all(out);
    return 0;
}
