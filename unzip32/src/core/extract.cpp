#include "extract.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "entry_names.h"
#include "entry_stream.h"
#include "name_hash.h"
#include "unzip32.h"
#include "worker_pool.h"
#include "zip_crypto.h"
#include "zip_format.h"

namespace uz {

int resultCode(Problem problem) {
    switch (problem) {
    case Problem::none: return UZ_OK;
    case Problem::archiveUnreadable: return UZ_ERR_ARCHIVE_UNREADABLE;
    case Problem::notZip: return UZ_ERR_NOT_ZIP;
    case Problem::damagedArchive: return UZ_ERR_DAMAGED_ARCHIVE;
    case Problem::damagedEntry: return UZ_ERR_DAMAGED_ENTRY;
    case Problem::badPassword: return UZ_ERR_BAD_PASSWORD;
    case Problem::noPassword: return UZ_ERR_NO_PASSWORD;
    case Problem::unsupported: return UZ_ERR_UNSUPPORTED;
    case Problem::multiDisk: return UZ_ERR_MULTI_DISK;
    case Problem::unsafeName: return UZ_ERR_UNSAFE_NAME;
    case Problem::writeFailed: return UZ_ERR_WRITE;
    case Problem::diskFull: return UZ_ERR_DISK_FULL;
    case Problem::cancelled: return UZ_ERR_CANCELLED;
    case Problem::badCall: return UZ_ERR_BAD_CALL;
    case Problem::noMemory: return UZ_ERR_NO_MEMORY;
    }
    return UZ_ERR_NO_MEMORY;
}

namespace {

// Everything the caller is shown passes here. Names come from the archive and
// may hold any byte: below 0x20 and 0x7F they are shown as '?', so that no
// text ends early at a NUL and no name forges a line of its own. Each message
// ends with the one line break the library means.
class ShownHost {
public:
    explicit ShownHost(Host& host) : host_(host) {}

    void message(const std::string& text) { host_.print(shownText(text) + "\n"); }
    // The archive comment keeps its own line breaks, though none at its start.
    void comment(const std::string& text) {
        const size_t start = text.find_first_not_of("\r\n");
        if (start != std::string::npos) host_.print(shownText(text.substr(start), true) + "\n");
    }
    bool canAskOverwrite() const { return host_.canAskOverwrite(); }
    OverwriteAnswer askOverwrite(const std::string& path) { return host_.askOverwrite(shownText(path)); }
    std::optional<std::string> supplyPassword(const std::string& prompt, const std::string& entryName) {
        return host_.supplyPassword(shownText(prompt), shownText(entryName));
    }
    void addListingLine(ListingLine line) {
        line.name = shownText(std::move(line.name));
        host_.addListingLine(line);
    }
    void confirmEntry(const std::string& name) { host_.confirmEntry(shownText(name)); }

private:
    Host& host_;
};

// Keeps what is printed short enough for a message box however many entries fail,
// and remembers which failure came first.
class Reporter {
public:
    Reporter(ShownHost& host, const Settings& settings) : host_(host), settings_(settings) {}

    // `order` is the entry's place in the archive; archive problems use -1.
    void problem(long long order, Problem kind, const std::string& message, bool countsAsEntry = true) {
        if (first_ == Problem::none || order < firstOrder_) {
            first_ = kind;
            firstOrder_ = order;
        }
        if (countsAsEntry) ++failedEntries_;
        if (settings_.messageLevel < 1) return;
        if (shown_ < detailedMessageLimit) {
            ++shown_;
            host_.message(message);
        } else {
            ++hidden_;
        }
    }
    void note(const std::string& text) {
        if (settings_.verbose > 0 || settings_.messageLevel >= 3) host_.message(text);
    }
    void comment(const std::string& text) {
        if (settings_.messageLevel >= 1) host_.comment(text);
    }
    bool failed() const { return first_ != Problem::none; }

    int finish(size_t entries, size_t done) {
        if (hidden_ > 0 && settings_.messageLevel >= 1)
            host_.message("... and " + std::to_string(hidden_) + " more problems.");
        const std::string archive = shortName(settings_.archiveName);
        if (failedEntries_ > 0 && settings_.messageLevel >= 1) {
            const char* verb = settings_.testOnly ? " failed the test in " : " could not be extracted from ";
            host_.message(std::to_string(failedEntries_) + " of " + std::to_string(entries) + " entries" + verb +
                          archive + ".");
        } else if (!failed() && settings_.messageLevel >= 2 && !settings_.listOnly) {
            if (settings_.testOnly)
                host_.message("No errors in " + std::to_string(done) + " entries of " + archive + ".");
            else
                host_.message("Extracted " + std::to_string(done) + " entries from " + archive + ".");
        }
        return resultCode(first_);
    }

private:
    static constexpr size_t detailedMessageLimit = 8;
    ShownHost& host_;
    const Settings& settings_;
    Problem first_ = Problem::none;
    long long firstOrder_ = std::numeric_limits<long long>::max();
    size_t failedEntries_ = 0;
    size_t shown_ = 0;
    size_t hidden_ = 0;
};

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string displayNameOf(const Entry& entry) {
    if (entry.utf8Name() && isValidUtf8(entry.rawName)) return entry.rawName;
    return cp437ToUtf8(entry.rawName);
}

// Space saved by compression, in percent, kept to a listing's column whatever
// the sizes claim.
int ratioPercent(uint64_t size, uint64_t compressedSize) {
    if (size == 0) return 0;
    const double saved = (double(size) - double(compressedSize)) * 100.0 / double(size);
    return int(std::clamp(saved, -999.0, 100.0));
}

unsigned workerCount(const Settings& settings, size_t entries) {
    if (settings.threads >= 0) return unsigned(settings.threads);
    if (entries < 2) return 0;
    unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp(hardware, 1u, 8u);
}

// The folders of one call that were made or found, and those that could not
// be made, as a tree of their names' components. Each folder keeps only its
// own component, so remembering a deep name costs memory in proportion to its
// length (not to the sum of its prefixes), and walking a path down the tree
// takes time in proportion to its length, whatever names the archive chose.
class FolderTree {
public:
    static constexpr size_t root = 0;

    explicit FolderTree(const NameHash& hash) : nodes_(1), children_(0, hash) {}
    // The folder `component` directly below `parent`, if it is in the tree.
    std::optional<size_t> find(size_t parent, std::string_view component) {
        const auto found = children_.find(keyOf(parent, component));
        if (found == children_.end()) return std::nullopt;
        return found->second;
    }
    // Adds a folder that was made (no error) or could not be made.
    size_t add(size_t parent, std::string_view component, const IoError& error) {
        const size_t node = nodes_.size();
        nodes_.push_back(error ? failures_.size() : noFailure);
        if (error) failures_.push_back(error);
        children_.emplace(keyOf(parent, component), node);
        return node;
    }
    // Why the folder could not be made; null for a folder that was made.
    const IoError* failure(size_t node) const {
        return nodes_[node] == noFailure ? nullptr : &failures_[nodes_[node]];
    }

private:
    static constexpr size_t noFailure = std::numeric_limits<size_t>::max();
    // The parent's number, then the component: one key for each folder.
    const std::string& keyOf(size_t parent, std::string_view component) {
        key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
        key_.append(component);
        return key_;
    }
    std::vector<size_t> nodes_;  // per folder: its place in failures_, or noFailure
    std::vector<IoError> failures_;
    std::unordered_map<std::string, size_t, NameHash> children_;
    std::string key_;  // reused, so a look-up allocates nothing
};

class ExtractionRun {
public:
    ExtractionRun(ArchiveSource& source, FileSystem* files, ShownHost& host, const Settings& settings)
        : source_(source), files_(files), host_(host), settings_(settings), report_(host, settings) {}

    int run();

private:
    bool selected(const std::string& name) const;
    void list();
    void handleEntry(size_t i, WorkerPool& pool);
    void handleFolder(size_t i, const std::string& path, WorkerPool& pool);
    Problem obtainPassword(const Entry& entry, const std::string& name, std::string& password);
    bool ensureFolder(const std::string& path, size_t i, const std::string& name, WorkerPool& pool);
    void waitIfBusy(const std::string& path, WorkerPool& pool);
    void waitForAll(WorkerPool& pool);
    void onResult(EntryResult& result);
    void entryProblem(size_t i, Problem kind, const std::string& message) {
        report_.problem((long long)i, kind, message);
    }

    ArchiveSource& source_;
    FileSystem* files_;
    ShownHost& host_;
    const Settings& settings_;
    Reporter report_;
    ArchiveIndex index_;
    std::vector<LocateError> located_;
    size_t done_ = 0;
    size_t considered_ = 0;

    std::optional<std::string> password_;
    // Why password requests stopped for the rest of the call, if they did.
    enum class PasswordStop { none, declined, repeatedWrong };
    PasswordStop passwordStop_ = PasswordStop::none;
    // The entry whose overwrite question was answered with Cancel.
    std::optional<size_t> cancelledAt_;

    // One secret key for the call's tables of names.
    NameHash nameHash_ = NameHash::withRandomKey();
    // Name keys (FileSystem::nameKey) of files being written, and each job's key by entry.
    std::unordered_set<std::string, NameHash> inFlight_{0, nameHash_};
    std::vector<std::string> jobKeys_;
    FolderTree folders_{nameHash_};
    // The last folder that ensureFolder made or found, and its node: entries
    // come folder by folder, so most walks start there.
    std::string lastFolder_;
    size_t lastFolderNode_ = FolderTree::root;
    std::vector<std::pair<std::string, EntryTime>> folderTimes_;
};

int ExtractionRun::run() {
    const std::string archive = shortName(settings_.archiveName);
    IndexResult read = readArchiveIndex(source_, index_);
    switch (read.error) {
    case IndexError::none: break;
    case IndexError::readFailed:
        report_.problem(-1, Problem::archiveUnreadable, "Cannot read the archive " + archive + ": " + read.detail + ".", false);
        return report_.finish(0, 0);
    case IndexError::notZip:
        report_.problem(-1, Problem::notZip,
                        archive + " is not a ZIP archive, or it is truncated (" + read.detail + ").", false);
        return report_.finish(0, 0);
    case IndexError::damaged:
        report_.problem(-1, Problem::damagedArchive, "The archive " + archive + " is damaged: " + read.detail + ".", false);
        return report_.finish(0, 0);
    case IndexError::multiDisk:
        report_.problem(-1, Problem::multiDisk,
                        "The archive " + archive + " spans several disks; such archives are not supported.", false);
        return report_.finish(0, 0);
    }

    if (settings_.displayComment && !index_.comment.empty())
        report_.comment(isValidUtf8(index_.comment) ? index_.comment : cp437ToUtf8(index_.comment));

    if (settings_.listOnly) {
        list();
        return report_.finish(considered_, done_);
    }

    // Every entry's data must lie inside the file and apart from the others
    // before anything is written.
    std::vector<bool> usable(index_.entries.size());
    located_.resize(index_.entries.size());
    for (size_t i = 0; i < index_.entries.size(); ++i) {
        located_[i] = locateEntryData(source_, index_.directoryOffset, index_.entries[i]);
        usable[i] = located_[i] == LocateError::none;
    }
    long overlap = findOverlappingEntry(index_.entries, usable);
    if (overlap >= 0) {
        report_.problem(-1, Problem::damagedArchive,
                        "The archive " + archive + " is damaged: entry " +
                            shortName(displayNameOf(index_.entries[size_t(overlap)])) +
                            " overlaps another entry. Nothing was extracted.",
                        false);
        return report_.finish(index_.entries.size(), 0);
    }

    {
        jobKeys_.resize(index_.entries.size());
        WorkerPool pool(source_, files_, workerCount(settings_, index_.entries.size()));
        for (size_t i = 0; i < index_.entries.size(); ++i) {
            pool.collect(false, [&](EntryResult& result) { onResult(result); });
            handleEntry(i, pool);
        }
        waitForAll(pool);
        if (size_t lost = pool.lostResults())
            report_.problem(-1, Problem::noMemory,
                            "Out of memory: " + std::to_string(lost) + " entries could not be finished.", false);
    }
    // Writing files changed the folders' times; they take their own now.
    for (auto it = folderTimes_.rbegin(); it != folderTimes_.rend(); ++it) files_->setFolderTime(it->first, it->second);
    // The cancellation counts where it was answered, so an earlier entry's problem comes first.
    if (cancelledAt_)
        report_.problem((long long)*cancelledAt_, Problem::cancelled,
                        "Extraction was cancelled: existing files were left as they were.", false);
    return report_.finish(considered_, done_);
}

bool ExtractionRun::selected(const std::string& name) const {
    auto matchesAny = [&](const std::vector<std::string>& patterns) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const std::string& p) { return wildcardMatch(p, name, settings_.caseSensitive); });
    };
    if (!settings_.include.empty() && !matchesAny(settings_.include)) return false;
    return !matchesAny(settings_.exclude);
}

void ExtractionRun::list() {
    for (const Entry& entry : index_.entries) {
        std::string name = displayNameOf(entry);
        if (!selected(name)) continue;
        ++considered_;
        host_.confirmEntry(name);
        ListingLine line;
        line.size = entry.size;
        line.compressedSize = entry.compressedSize;
        if (entry.encrypted() && line.compressedSize >= encryptionHeaderSize) line.compressedSize -= encryptionHeaderSize;
        line.ratioPercent = ratioPercent(entry.size, line.compressedSize);
        line.year = 1980 + (entry.time.dosDate >> 9);
        line.month = (entry.time.dosDate >> 5) & 0x0f;
        line.day = entry.time.dosDate & 0x1f;
        line.hour = entry.time.dosTime >> 11;
        line.minute = (entry.time.dosTime >> 5) & 0x3f;
        line.name = name;
        line.method = methodName(entry.method);
        line.crc = entry.crc;
        line.encrypted = entry.encrypted();
        host_.addListingLine(line);
        ++done_;
    }
}

void ExtractionRun::onResult(EntryResult& result) {
    const std::string key = std::move(jobKeys_[result.index]);  // frees it: keys live only while in flight
    if (!key.empty()) inFlight_.erase(key);
    if (result.problem != Problem::none) {
        if (result.message.empty())
            result.message = "Out of memory while extracting " + shortName(displayNameOf(index_.entries[result.index])) + ".";
        entryProblem(result.index, result.problem, result.message);
        return;
    }
    ++done_;
    report_.note((settings_.testOnly ? "  OK: " : "  extracted: ") + shortName(result.displayName));
}

void ExtractionRun::waitForAll(WorkerPool& pool) {
    pool.collect(true, [&](EntryResult& result) { onResult(result); });
}

// Two entries for one file (or a file and a folder of one name) must not be
// written at once; the later one waits until every earlier one is done.
void ExtractionRun::waitIfBusy(const std::string& path, WorkerPool& pool) {
    if (!inFlight_.empty() && inFlight_.count(files_->nameKey(path))) waitForAll(pool);
}

// Makes the folder and its missing parents. Folders made or found in this
// call are remembered, and so are failures, so each folder costs one system
// call however deep it lies and however many entries it holds; an entry below
// a folder that could not be made fails at once.
bool ExtractionRun::ensureFolder(const std::string& path, size_t i, const std::string& name, WorkerPool& pool) {
    if (path.empty() || path == lastFolder_) return true;
    size_t node = FolderTree::root;
    size_t at = 0;  // where the path's next component starts
    if (!lastFolder_.empty() && path.size() > lastFolder_.size() && path[lastFolder_.size()] == '/' &&
        path.compare(0, lastFolder_.size(), lastFolder_) == 0) {
        node = lastFolderNode_;
        at = lastFolder_.size() + 1;
    }
    auto componentEnd = [&](size_t from) { return std::min(path.find('/', from), path.size()); };
    std::optional<IoError> failure;
    for (; at < path.size(); at = componentEnd(at) + 1) {
        std::optional<size_t> known = folders_.find(node, std::string_view(path).substr(at, componentEnd(at) - at));
        if (!known) break;
        node = *known;
        if (const IoError* failed = folders_.failure(node)) {
            failure = *failed;
            break;
        }
    }
    // The folders not met before, parents first.
    if (!failure && at < path.size()) {
        std::string folder = path.substr(0, at == 0 ? 0 : at - 1);
        for (; at < path.size(); at = componentEnd(at) + 1) {
            const std::string_view component = std::string_view(path).substr(at, componentEnd(at) - at);
            if (!folder.empty()) folder += '/';
            folder += component;
            // A file of that name still being written comes first.
            waitIfBusy(folder, pool);
            IoError error = files_->makeFolder(folder);
            node = folders_.add(node, component, error);
            if (error) {
                failure = std::move(error);
                break;
            }
        }
    }
    if (!failure) {
        lastFolder_ = path;
        lastFolderNode_ = node;
        return true;
    }
    Problem kind = failure->kind == IoError::diskFull ? Problem::diskFull : Problem::writeFailed;
    entryProblem(i, kind, "Cannot create the folder for " + shortName(name) + ": " + failure->detail);
    return false;
}

Problem ExtractionRun::obtainPassword(const Entry& entry, const std::string& name, std::string& password) {
    uint8_t header[encryptionHeaderSize];
    if (!source_.readAt(entry.dataOffset, header, sizeof header)) return Problem::archiveUnreadable;
    auto fits = [&](const std::string& candidate) {
        ZipKeys keys(candidate);
        uint8_t copy[encryptionHeaderSize];
        std::memcpy(copy, header, sizeof copy);
        return checkEncryptionHeader(keys, copy, entry.passwordCheckByte());
    };
    if (password_ && fits(*password_)) {
        password = *password_;
        return Problem::none;
    }
    // The first request may be retried once; later entries get one new request.
    int requests = password_ ? 1 : 2;
    std::optional<std::string> failed = password_;
    while (requests-- > 0 && passwordStop_ == PasswordStop::none) {
        std::string prompt = failed ? "The password is wrong for " + shortName(name) + ". Enter it again:"
                                    : "Enter the password for " + shortName(name) + ":";
        std::optional<std::string> answer = host_.supplyPassword(prompt, name);
        if (!answer) {
            passwordStop_ = PasswordStop::declined;
            break;
        }
        if (failed && *answer == *failed) {
            // The caller repeats a password that fails: asking again cannot help.
            passwordStop_ = PasswordStop::repeatedWrong;
            break;
        }
        password_ = answer;
        if (fits(*answer)) {
            password = *answer;
            return Problem::none;
        }
        failed = answer;
    }
    // A declined request means no password, whatever was tried before it; a
    // password that was given and failed is a wrong one.
    if (passwordStop_ == PasswordStop::declined || !password_) return Problem::noPassword;
    return Problem::badPassword;
}

void ExtractionRun::handleFolder(size_t i, const std::string& path, WorkerPool& pool) {
    if (settings_.testOnly || !settings_.honorDirectories) {
        ++done_;
        return;
    }
    if (!ensureFolder(path, i, displayNameOf(index_.entries[i]), pool)) return;
    if (files_->probe(path) != PathKind::folder) {
        entryProblem(i, Problem::writeFailed, "Cannot create the folder " + shortName(path) + ": a file has its name.");
        return;
    }
    folderTimes_.emplace_back(path, index_.entries[i].time);
    ++done_;
    report_.note("   creating: " + shortName(path));
}

void ExtractionRun::handleEntry(size_t i, WorkerPool& pool) {
    const Entry& entry = index_.entries[i];
    const std::string name = displayNameOf(entry);
    if (!selected(name)) return;
    ++considered_;
    host_.confirmEntry(name);
    const std::string shown = shortName(name);

    switch (located_[i]) {
    case LocateError::none: break;
    case LocateError::readFailed:
        return entryProblem(i, Problem::archiveUnreadable, "Cannot read " + shown + " from the archive.");
    case LocateError::badHeader:
        return entryProblem(i, Problem::damagedEntry, "Damaged entry " + shown + ": its local header is missing.");
    case LocateError::outsideArchive:
        return entryProblem(i, Problem::damagedEntry, "Damaged entry " + shown + ": its data runs past the end of the entries.");
    }

    std::string path;
    if (!settings_.testOnly) {
        if (entry.isLink())
            return entryProblem(i, Problem::unsafeName, "Refused " + shown + ": links are not extracted.");
        NameProblem nameProblem = makeEntryPath(entry.utf8Name() ? entry.rawName : name, settings_.spaceToUnderscore, path);
        if (nameProblem != NameProblem::none)
            return entryProblem(i, Problem::unsafeName,
                                "Refused the name " + shown + ": " + describeNameProblem(nameProblem) + ".");
    }
    if (entry.isFolder()) return handleFolder(i, path, pool);

    if ((entry.flags & entry_flag::strongEncryption) || entry.method == method::aesEncrypted)
        return entryProblem(i, Problem::unsupported,
                            "Cannot extract " + shown + ": its encryption (AES or strong encryption) is not supported.");
    if (entry.method != method::stored && entry.method != method::deflated)
        return entryProblem(i, Problem::unsupported,
                            "Cannot extract " + shown + ": its compression method " + methodName(entry.method) + " (" +
                                std::to_string(entry.method) + ") is not supported.");
    // No file system holds more than this; larger sizes only come from damage or malice.
    if (entry.size > uint64_t(std::numeric_limits<int64_t>::max()))
        return entryProblem(i, Problem::damagedEntry,
                            "Damaged entry " + shown + ": its declared size is larger than any file can be.");
    const uint64_t header = entry.encrypted() ? encryptionHeaderSize : 0;
    if (entry.compressedSize < header ||
        (entry.method == method::stored && entry.compressedSize - header != entry.size))
        return entryProblem(i, Problem::damagedEntry, "Damaged entry " + shown + ": its sizes disagree.");

    if (!settings_.testOnly) {
        if (!settings_.honorDirectories) path = lastComponent(path);
        waitIfBusy(path, pool);
        if (!ensureFolder(parentOf(path), i, name, pool)) return;
        switch (files_->probe(path)) {
        case PathKind::missing: break;
        case PathKind::file: {
            bool replace = settings_.overwrite;
            if (!replace && !cancelledAt_ && settings_.promptOverwrite && host_.canAskOverwrite()) {
                OverwriteAnswer answer = host_.askOverwrite(path);
                replace = answer == OverwriteAnswer::yes;
                if (answer == OverwriteAnswer::cancel) cancelledAt_ = i;
            }
            if (!replace) {
                ++done_;
                report_.note("  kept existing file: " + shortName(path));
                return;
            }
            break;
        }
        case PathKind::folder:
        case PathKind::other:
            return entryProblem(i, Problem::writeFailed, "Cannot write " + shown + ": a folder or device has its name.");
        }
    }

    EntryJob job;
    if (entry.encrypted()) {
        Problem problem = obtainPassword(entry, name, job.password);
        if (problem == Problem::badPassword)
            return entryProblem(i, problem, "Wrong password for " + shown + "; it was skipped.");
        if (problem == Problem::noPassword)
            return entryProblem(i, problem, "No password was given for " + shown + "; it was skipped.");
        if (problem != Problem::none) return entryProblem(i, problem, "Cannot read " + shown + " from the archive.");
    }
    job.index = i;
    job.displayName = name;
    job.path = path;
    job.testOnly = settings_.testOnly;
    job.encrypted = entry.encrypted();
    job.method = entry.method;
    job.dataOffset = entry.dataOffset;
    job.compressedSize = entry.compressedSize;
    job.size = entry.size;
    job.crc = entry.crc;
    job.time = entry.time;
    if (!path.empty()) {
        jobKeys_[i] = files_->nameKey(path);
        inFlight_.insert(jobKeys_[i]);
    }
    pool.submit(std::move(job));
}

}  // namespace

int extractArchive(ArchiveSource& source, FileSystem* files, Host& host, const Settings& settings) noexcept {
    // Whatever stops the work (memory that runs out on this thread, a fault in
    // the seam or in a callback) ends here with a message and a code, never as
    // an exception; the workers have finished by then.
    bool outOfMemory = false;
    try {
        if (!files && !settings.listOnly && !settings.testOnly)
            return reportFailure(host, settings, Problem::badCall, "No extraction folder was given.");
        ShownHost shown(host);
        ExtractionRun run(source, files, shown, settings);
        return run.run();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (...) {
    }
    try {
        reportFailure(host, settings, Problem::noMemory, stoppedMessage(settings.archiveName, outOfMemory));
    } catch (...) {
        // Not even the message could be made: the code alone must do.
    }
    return resultCode(Problem::noMemory);
}

std::string stoppedMessage(const std::string& archiveName, bool outOfMemory) {
    const std::string archive = archiveName.empty() ? "" : " on the archive " + shortName(archiveName);
    return (outOfMemory ? "Out of memory while working" : "An internal fault stopped the work") + archive +
           "; nothing more was done.";
}

int reportFailure(Host& host, const Settings& settings, Problem problem, const std::string& message) {
    if (settings.messageLevel >= 1) ShownHost(host).message(message);
    return resultCode(problem);
}

}  // namespace uz
