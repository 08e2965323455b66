// Helpers shared by the tests: a scratch folder, a host that records every
// callback, an in-memory archive, and the platform's side of the file seam.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "extract.h"
#include "file_seam.h"

#ifdef _WIN32
#include "win_files.h"
#include <windows.h>
#else
#include "posix_files.h"
#endif

namespace uztest {

namespace fs = std::filesystem;

// Copies the bytes into a u8string so fs::path reads them as UTF-8 whatever the system's narrow
// code page is.
inline fs::path pathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}
// The generic form uses '/' as separator on every platform, which keeps readTree's keys the same
// on Windows and POSIX.
inline std::string utf8Of(const fs::path& path) {
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        // Two draws from random_device make a clash between concurrent tests unlikely. "out" is
        // created at once because tests extract there and keep archives beside it in path().
        path_ = fs::temp_directory_path() / ("uz-test-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(path_ / "out");
    }
    ~ScratchFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Copying is deleted because each copy would remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path out() const { return path_ / "out"; }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are; a file that cannot be opened yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    // Parent folders are created first, so a nested path can be written in one call.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file layer's temporary file (~uz<pid>-<n>.part on Windows, .uz<pid>-<n>:part on POSIX).
inline bool isTemporaryName(const std::string& path) {
    // Takes the text after the last '/', or the whole path when there is none. It then requires a
    // "~uz" or ".uz" start, more than four characters and a "part" ending: "d/~uz12-3.part"
    // passes, "d/uz12.part" does not.
    const std::string name = path.substr(path.rfind('/') + 1);
    return (name.rfind("~uz", 0) == 0 || name.rfind(".uz", 0) == 0) && name.size() > 4 &&
           name.compare(name.size() - 4, 4, "part") == 0;
}

// Every file and folder under root: relative UTF-8 path -> content ("/" marks a folder).
inline std::map<std::string, std::string> readTree(const fs::path& root) {
    // A missing root gives an empty map. std::map keeps keys sorted, so two trees compare equal
    // whatever order the iterator visited them in.
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string relative = utf8Of(fs::relative(item.path(), root));
        if (item.is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = readFile(item.path());
    }
    return tree;
}

class MemorySource final : public uz::ArchiveSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool readAt(uint64_t offset, void* buffer, size_t length) override {
        // The check never computes offset + length, which could overflow. With 10 bytes, offset 8
        // with length 2 succeeds, length 3 fails, and offset 11 fails at once.
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        std::copy_n(bytes_.data() + offset, length, static_cast<char*>(buffer));
        return true;
    }

private:
    std::string bytes_;
};

inline std::unique_ptr<uz::FileSystem> openFolder(const fs::path& root) {
    // The error text the factories fill in is dropped. Windows gets a wide path so non-ASCII names
    // survive.
    std::string error;
#ifdef _WIN32
    return uz::openWindowsFolder(root.wstring(), error);
#else
    return uz::openPosixFolder(root.string(), error);
#endif
}

inline std::unique_ptr<uz::ArchiveSource> openArchive(const fs::path& path) {
    std::string error;
#ifdef _WIN32
    return uz::openWindowsArchive(path.wstring(), error);
#else
    return uz::openPosixArchive(path.string(), error);
#endif
}

// Answers as told and writes down every call.
class RecordingHost : public uz::Host {
public:
    std::vector<std::string> printed;
    std::vector<std::string> passwordPrompts;
    std::vector<std::string> passwordNames;
    // Each prompt takes the front answer. An empty deque or a nullopt entry declines, and the
    // final entry is never removed, so it answers every later prompt.
    std::deque<std::optional<std::string>> passwordAnswers;  // empty: declines
    std::vector<std::string> overwriteQuestions;
    uz::OverwriteAnswer overwriteAnswer = uz::OverwriteAnswer::no;
    // When false, canAskOverwrite tells the library it may not ask.
    bool overwriteCallback = true;
    std::vector<uz::ListingLine> listing;
    std::vector<std::string> confirmed;

    void print(const std::string& text) override { printed.push_back(text); }
    bool canAskOverwrite() const override { return overwriteCallback; }
    uz::OverwriteAnswer askOverwrite(const std::string& path) override {
        overwriteQuestions.push_back(path);
        return overwriteAnswer;
    }
    std::optional<std::string> supplyPassword(const std::string& prompt, const std::string& name) override {
        passwordPrompts.push_back(prompt);
        passwordNames.push_back(name);
        if (passwordAnswers.empty()) return std::nullopt;
        std::optional<std::string> answer = passwordAnswers.front();
        if (passwordAnswers.size() > 1) passwordAnswers.pop_front();  // the last answer repeats
        return answer;
    }
    void addListingLine(const uz::ListingLine& line) override { listing.push_back(line); }
    void confirmEntry(const std::string& name) override { confirmed.push_back(name); }

    std::string allText() const {
        std::string text;
        for (const std::string& chunk : printed) text += chunk;
        return text;
    }
};

// The launcher's settings: MessageLevel 2, HonorDirectories 1, OverWriteFiles 1.
inline uz::Settings launcherSettings() {
    // Also sets case sensitivity and the archive name "SESSION1.zip" that the settings carry.
    uz::Settings settings;
    settings.messageLevel = 2;
    settings.honorDirectories = true;
    settings.overwrite = true;
    settings.caseSensitive = true;
    settings.archiveName = "SESSION1.zip";
    return settings;
}

}  // namespace uztest
