// libFuzzer target: archive bytes in, extraction (and a listing) into a
// scratch folder out. A crash, a hang, or any file appearing beside the
// extraction folder is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "extract.h"
#include "posix_files.h"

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

class FuzzHost final : public uz::Host {
public:
    void print(const std::string& text) override { printed += text.size(); }
    bool canAskOverwrite() const override { return true; }
    uz::OverwriteAnswer askOverwrite(const std::string&) override { return uz::OverwriteAnswer::yes; }
    std::optional<std::string> supplyPassword(const std::string&, const std::string&) override {
        // The first request gets the password the seeds use, the next a wrong one.
        if (++requests > 2) return std::nullopt;
        return requests == 1 ? std::string("pw") : std::string("wrong");
    }
    void addListingLine(const uz::ListingLine&) override {}
    void confirmEntry(const std::string&) override {}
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

}  // namespace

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
        // The message stays short however many entries fail.
        if (host.printed > 4096) std::abort();
    }
    for (const auto& item : fs::directory_iterator(root))
        if (item.path().filename() != "out") std::abort();  // something escaped the folder
    fs::remove_all(out);
    return 0;
}
