// The DLL's two entries: they turn the caller's records and callbacks into the
// core's Settings and Host, and never let an exception cross the boundary.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "entry_names.h"
#include "extract.h"
#include "unzip32.h"
#include "win_files.h"

namespace uz {
namespace {

std::string utf8ToAnsi(const std::string& text) { return narrow(widen(text, CP_UTF8), CP_ACP); }
std::string ansiToUtf8(const std::string& text) { return narrow(widen(text, CP_ACP), CP_UTF8); }

// A text for a callback, in the ANSI code page. The core leaves line breaks
// only where it means them; the conversion must bring in no NUL or other
// control byte (a best-fit mapping might), so each line is guarded after it.
std::string ansiText(const std::string& utf8) {
    std::string ansi;
    for (size_t start = 0; start < utf8.size();) {
        const size_t lineEnd = std::min(utf8.find_first_of("\r\n", start), utf8.size());
        ansi += shownText(utf8ToAnsi(utf8.substr(start, lineEnd - start)));
        if (lineEnd < utf8.size()) ansi += utf8[lineEnd];
        start = lineEnd + 1;
    }
    return ansi;
}

template <typename Fn>
Fn slotOf(const UnzipCallbacks* callbacks, int slot) {
    return callbacks ? reinterpret_cast<Fn>(callbacks->slot[slot - 1]) : nullptr;
}

int32_t clampToInt32(uint64_t value) { return value > 0x7fffffffu ? 0x7fffffff : int32_t(value); }

// Calls the caller's routines with NUL-terminated ANSI texts.
class CallbackHost final : public Host {
public:
    CallbackHost(const UnzipCallbacks* callbacks, std::string ansiRoot) : ansiRoot_(std::move(ansiRoot)) {
        print_ = slotOf<UzCollectPrintedText>(callbacks, UZ_SLOT_COLLECT_PRINTED_TEXT);
        askOverwrite_ = slotOf<UzAskOverwrite>(callbacks, UZ_SLOT_ASK_OVERWRITE);
        supplyPassword_ = slotOf<UzSupplyPassword>(callbacks, UZ_SLOT_SUPPLY_PASSWORD);
        addListingLine_ = slotOf<UzAddListingLine>(callbacks, UZ_SLOT_ADD_LISTING_LINE);
        confirmEntry_ = slotOf<UzConfirmEntry>(callbacks, UZ_SLOT_CONFIRM_ENTRY);
    }

    void print(const std::string& text) override {
        if (!print_) return;
        std::string ansi = ansiText(text);
        print_(ansi.c_str(), int32_t(ansi.size()));
    }
    bool canAskOverwrite() const override { return askOverwrite_ != nullptr; }
    OverwriteAnswer askOverwrite(const std::string& path) override {
        std::string shown = ansiRoot_;
        if (!shown.empty() && shown.back() != '\\') shown += '\\';
        for (char c : ansiText(path)) shown += c == '/' ? '\\' : c;
        switch (askOverwrite_(shown.c_str())) {
        case UZ_OVERWRITE_YES: return OverwriteAnswer::yes;
        case UZ_OVERWRITE_CANCEL: return OverwriteAnswer::cancel;
        default: return OverwriteAnswer::no;
        }
    }
    std::optional<std::string> supplyPassword(const std::string& prompt, const std::string& entryName) override {
        if (!supplyPassword_) return std::nullopt;
        std::vector<char> buffer(passwordBufferSize, '\0');
        std::string ansiPrompt = ansiText(prompt), ansiName = ansiText(entryName);
        int32_t answer = supplyPassword_(buffer.data(), int32_t(buffer.size()), ansiPrompt.c_str(), ansiName.c_str());
        if (answer != UZ_PASSWORD_WRITTEN) return std::nullopt;
        buffer.back() = '\0';  // a caller that forgot the terminator does not make us read on
        return std::string(buffer.data());
    }
    void addListingLine(const ListingLine& line) override {
        if (!addListingLine_) return;
        std::string name = ansiText(line.name);
        addListingLine_(clampToInt32(line.size), clampToInt32(line.compressedSize), line.ratioPercent, line.month,
                        line.day, line.year, line.hour, line.minute, 0, name.c_str(), line.method.c_str(), line.crc,
                        line.encrypted ? 1 : 0);
    }
    void confirmEntry(const std::string& name) override {
        if (!confirmEntry_) return;
        std::string ansi = ansiText(name);
        confirmEntry_(ansi.c_str(), int32_t(ansi.size()));
    }

private:
    static constexpr size_t passwordBufferSize = 256;
    std::string ansiRoot_;
    UzCollectPrintedText print_ = nullptr;
    UzAskOverwrite askOverwrite_ = nullptr;
    UzSupplyPassword supplyPassword_ = nullptr;
    UzAddListingLine addListingLine_ = nullptr;
    UzConfirmEntry confirmEntry_ = nullptr;
};

std::vector<std::string> namesOf(int32_t count, char** names) {
    std::vector<std::string> list;
    for (int32_t i = 0; names && i < count; ++i)
        if (names[i]) list.push_back(ansiToUtf8(names[i]));
    return list;
}

int32_t singleEntryUnzip(int32_t includeCount, char** includeNames, int32_t excludeCount, char** excludeNames,
                         const UnzipOptions* options, const UnzipCallbacks* callbacks) {
    const std::string folder = options && options->ExtractFolder ? options->ExtractFolder : "";
    CallbackHost host(callbacks, folder);
    Settings settings;
    if (!options || !options->ArchivePath || includeCount < 0 || excludeCount < 0)
        return reportFailure(host, settings, Problem::badCall, "The UnZip library was called without an archive.");

    settings.listOnly = options->ExtractList != 0;
    settings.testOnly = options->TestZip != 0;
    settings.overwrite = options->OverWriteFiles != 0;
    settings.promptOverwrite = options->PromptOverwrite != 0;
    settings.honorDirectories = options->HonorDirectories != 0;
    settings.spaceToUnderscore = options->SpaceToUnderScore != 0;
    settings.displayComment = options->DisplayComment != 0;
    settings.caseSensitive = options->CaseSensitive != 0;
    settings.messageLevel = options->MessageLevel;
    settings.verbose = options->Verbose;
    settings.include = namesOf(includeCount, includeNames);
    settings.exclude = namesOf(excludeCount, excludeNames);
    settings.archiveName = ansiToUtf8(options->ArchivePath);
    // No folder would mean the current one, which nobody chose: a bad call, as for the launcher.
    if (!settings.listOnly && !settings.testOnly && folder.empty())
        return reportFailure(host, settings, Problem::badCall,
                             "The UnZip library was called without an extraction folder; nothing was extracted.");

    std::string error;
    std::unique_ptr<ArchiveSource> source = openWindowsArchive(widen(options->ArchivePath, CP_ACP), error);
    if (!source)
        return reportFailure(host, settings, Problem::archiveUnreadable,
                             "Cannot open the archive " + shortName(settings.archiveName) + ": " + error);
    std::unique_ptr<FileSystem> files;
    if (!settings.listOnly && !settings.testOnly) {
        files = openWindowsFolder(widen(folder, CP_ACP), error);
        if (!files)
            return reportFailure(host, settings, Problem::writeFailed,
                                 "Cannot use the extraction folder " + shortName(ansiToUtf8(folder)) + ": " + error);
    }
    return extractArchive(*source, files.get(), host, settings);
}

// The last word when an exception escaped everything else (memory that ran
// out before the archive was read, a callback that threw): a message, so that
// the caller never gets a code without one. Nothing here may throw.
void reportEscape(const UnzipOptions* options, const UnzipCallbacks* callbacks, bool outOfMemory) noexcept {
    const auto print = slotOf<UzCollectPrintedText>(callbacks, UZ_SLOT_COLLECT_PRINTED_TEXT);
    if (!print || (options && options->MessageLevel < 1)) return;
    try {
        const std::string archive = options && options->ArchivePath ? ansiToUtf8(options->ArchivePath) : "";
        const std::string text = ansiText(shownText(stoppedMessage(archive, outOfMemory)) + "\n");
        print(text.c_str(), int32_t(text.size()));
        return;
    } catch (...) {
        // Not even the message could be made; a fixed one needs no memory.
    }
    static const char fixed[] = "Out of memory, or an internal fault: the UnZip library stopped.\n";
    try {
        print(fixed, int32_t(sizeof fixed - 1));
    } catch (...) {
    }
}

template <size_t N>
void copyText(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

}  // namespace
}  // namespace uz

extern "C" {

__declspec(dllexport) int32_t UZ_API UzpVersion2(UnzipVersion* version) {
    if (!version || version->size <= 0) return 0;
    // Only fields that lie wholly inside the caller's stated size are written.
    UnzipVersion filled{};
    filled.size = version->size;
    filled.flags = 0;
    uz::copyText(filled.a, "1.0.0");
    uz::copyText(filled.b, "QOX UnZip library");
    uz::copyText(filled.c, "zlib");
    const uint8_t libraryVersion[4] = {1, 0, 0, 0};
    std::memcpy(filled.d, libraryVersion, 4);
    std::memcpy(filled.e, libraryVersion, 4);
    size_t limit = std::min(size_t(version->size), sizeof(UnzipVersion));
    std::memcpy(reinterpret_cast<char*>(version) + sizeof(int32_t), reinterpret_cast<const char*>(&filled) + sizeof(int32_t),
                limit > sizeof(int32_t) ? limit - sizeof(int32_t) : 0);
    return 0;
}

__declspec(dllexport) int32_t UZ_API Wiz_SingleEntryUnzip(int32_t includeCount, char** includeNames,
                                                          int32_t excludeCount, char** excludeNames,
                                                          UnzipOptions* options, UnzipCallbacks* callbacks) {
    // Out of memory, or a fault the library did not foresee: the caller gets a
    // message and a code, not a crash.
    bool outOfMemory = false;
    try {
        return uz::singleEntryUnzip(includeCount, includeNames, excludeCount, excludeNames, options, callbacks);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (...) {
    }
    uz::reportEscape(options, callbacks, outOfMemory);
    return UZ_ERR_NO_MEMORY;
}

}  // extern "C"
