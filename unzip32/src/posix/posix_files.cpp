/*
 * Backs the archive reader and the extraction target with POSIX calls. PosixArchiveSource reads
 * the archive by position, without a shared file offset, through a descriptor that it owns.
 * PosixFileSystem resolves entry paths under a root folder, and it writes each file to a uniquely
 * named temporary first. PosixOutputFile deletes that temporary unless commit sets the file's
 * times and renames it into place. openPosixArchive and openPosixFolder are the entry points, and
 * each reports its failure as text.
 */
#include "posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "entry_names.h"

namespace uz {
namespace {

std::string systemError(int code) { return std::strerror(code); }

IoError ioError(int code) {
    // A full disk or an exceeded quota gets its own error kind, separate from other failures.
    if (code == ENOSPC || code == EDQUOT) return IoError::full(systemError(code));
    return IoError::fail(systemError(code));
}

// One open descriptor; closed once, by its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing, so another owner can take the descriptor over.
    int release() { int fd = fd_; fd_ = -1; return fd; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

class PosixArchiveSource final : public ArchiveSource {
public:
    PosixArchiveSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, size_t length) override {
        auto* out = static_cast<uint8_t*>(buffer);
        while (length > 0) {
            // Partial reads continue and EINTR retries. End of file (0) or any other error fails
            // the whole read.
            ssize_t got = ::pread(fd_.get(), out, length, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            out += got;
            offset += uint64_t(got);
            length -= size_t(got);
        }
        return true;
    }

private:
    Descriptor fd_;
    uint64_t size_;
};

timespec entryTimeToTimespec(const EntryTime& time) {
    constexpr int64_t ticksPerSecond = 10'000'000, secondsFrom1601To1970 = 11'644'473'600;
    timespec ts{};
    if (time.hasUtc) {
        // Ticks are counted from 1601; for example, 116,444,736,000,000,000 ticks is second 0 of
        // 1970.
        ts.tv_sec = time_t(time.utcTicks / ticksPerSecond - secondsFrom1601To1970);
        ts.tv_nsec = long(time.utcTicks % ticksPerSecond) * 100;
        return ts;
    }
    // DOS times are local times.
    std::tm tm{};
    // A DOS date packs the year since 1980 in 7 bits, the month in 4 and the day in 5; a time
    // packs the hour in 5 bits, the minute in 6 and the seconds halved in 5. For example, 0x5021
    // is 2020-01-01.
    tm.tm_year = 80 + (time.dosDate >> 9);
    tm.tm_mon = ((time.dosDate >> 5) & 0x0f) - 1;
    tm.tm_mday = time.dosDate & 0x1f;
    tm.tm_hour = time.dosTime >> 11;
    tm.tm_min = (time.dosTime >> 5) & 0x3f;
    tm.tm_sec = (time.dosTime & 0x1f) * 2;
    // A value of -1 lets mktime decide whether daylight saving time applies.
    tm.tm_isdst = -1;
    ts.tv_sec = std::mktime(&tm);
    // A local time that mktime cannot represent falls back to the epoch.
    if (ts.tv_sec == time_t(-1)) ts.tv_sec = 0;
    return ts;
}

// Made before its temporary file, so that the file has an owner to remove it
// from the moment it exists: nothing is allocated after that.
class PosixOutputFile final : public OutputFile {
public:
    explicit PosixOutputFile(std::string final) : final_(std::move(final)) {}
    ~PosixOutputFile() override {
        // The descriptor is closed before the temporary is unlinked. After a failed rename in
        // commit, fd_ is already released, so only the unlink remains.
        if (made_ && !committed_) {
            fd_.reset();
            ::unlink(temporary_.c_str());
        }
    }
    // Creates the temporary file; returns 0, or the error number.
    int make(std::string temporary) {
        temporary_ = std::move(temporary);
        // O_EXCL guarantees that a new file is created, and O_NOFOLLOW refuses a link at that
        // name; an existing name returns EEXIST so that the caller can try another.
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        const int error = fd < 0 ? errno : 0;
        fd_.reset(fd);
        made_ = fd >= 0;
        return error;
    }
    IoError write(const void* data, size_t length) override {
        auto* in = static_cast<const uint8_t*>(data);
        // Partial writes continue from where they stopped, and EINTR retries.
        while (length > 0) {
            ssize_t put = ::write(fd_.get(), in, length);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return ioError(errno);
            in += put;
            length -= size_t(put);
        }
        return {};
    }
    IoError commit(const EntryTime& time) override {
        timespec times[2] = {entryTimeToTimespec(time), entryTimeToTimespec(time)};
        ::futimens(fd_.get(), times);
        // release hands the descriptor to close, so the destructor will not close it a second
        // time.
        if (::close(fd_.release()) != 0) return ioError(errno);
        if (::rename(temporary_.c_str(), final_.c_str()) != 0) return ioError(errno);
        // Only after a successful rename does the destructor leave the file in place.
        committed_ = true;
        return {};
    }

private:
    Descriptor fd_;
    std::string temporary_, final_;
    bool made_ = false, committed_ = false;
};

// Shared by the whole process, so concurrent calls get distinct numbers; the process id keeps
// different processes apart.
std::atomic<uint64_t> temporaryCounter{0};

class PosixFileSystem final : public FileSystem {
public:
    explicit PosixFileSystem(std::string root) : root_(std::move(root)) {}

    PathKind probe(const std::string& path) override {
        struct stat st;
        // lstat reports a link as other, not as whatever it points to.
        if (::lstat(full(path).c_str(), &st) != 0) return PathKind::missing;
        if (S_ISREG(st.st_mode)) return PathKind::file;
        if (S_ISDIR(st.st_mode)) return PathKind::folder;
        return PathKind::other;
    }

    // Keys names through upperCaseName, so any names that it folds to the same string compare
    // equal.
    std::string nameKey(const std::string& path) override { return upperCaseName(path); }

    IoError makeFolder(const std::string& path) override {
        const std::string whole = full(path);
        if (::mkdir(whole.c_str(), 0777) == 0) return {};
        if (errno != EEXIST) return ioError(errno);
        // A link planted in the folder must not carry later entries elsewhere.
        struct stat st;
        if (::lstat(whole.c_str(), &st) != 0) return ioError(errno);
        if (!S_ISDIR(st.st_mode)) return IoError::fail("a file or link named " + shortName(path) + " is in the way");
        return {};
    }

    IoError createFile(const std::string& path, std::unique_ptr<OutputFile>& file) override {
        std::string final = full(path);
        const std::string folder = final.substr(0, final.rfind('/') + 1);
        auto output = std::make_unique<PosixOutputFile>(std::move(final));
        // Up to 100 names are tried, but only while the collision is an existing name; any other
        // error stops at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The ':' makes a name that the name checks refuse to every entry, so
            // no entry can be renamed over a file still being written.
            std::string temporary = folder + ".uz" + std::to_string(::getpid()) + "-" +
                                    std::to_string(temporaryCounter.fetch_add(1)) + ":part";
            const int error = output->make(std::move(temporary));
            if (error == 0) {
                file = std::move(output);
                return {};
            }
            if (error != EEXIST) return ioError(error);
        }
        return IoError::fail("no temporary name is free");
    }

    IoError setFolderTime(const std::string& path, const EntryTime& time) override {
        timespec times[2] = {entryTimeToTimespec(time), entryTimeToTimespec(time)};
        // AT_SYMLINK_NOFOLLOW sets the times on a link itself, not on its target.
        if (::utimensat(AT_FDCWD, full(path).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return ioError(errno);
        return {};
    }

private:
    // An empty path stands for the root.
    std::string full(const std::string& path) const { return path.empty() ? root_ : root_ + "/" + path; }
    std::string root_;
};

}  // namespace

std::unique_ptr<ArchiveSource> openPosixArchive(const std::string& path, std::string& error) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        error = systemError(errno);
        return nullptr;
    }
    struct stat st;
    // fstat checks the descriptor that was opened, so the file checked is the one read; the size
    // is taken once here. On failure, the Descriptor closes itself.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return nullptr;
    }
    // release passes ownership of the descriptor to the source.
    return std::make_unique<PosixArchiveSource>(fd.release(), uint64_t(st.st_size));
}

std::unique_ptr<FileSystem> openPosixFolder(const std::string& root, std::string& error) {
    std::string cleaned = root;
    while (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
    auto files = std::make_unique<PosixFileSystem>(cleaned);
    // Creating the root itself, parents included, from the filesystem root.
    std::string partial;
    // Each prefix is created in turn: "/a/b" makes "/a" and then "/a/b", and "x/y" makes "x" and
    // then "x/y". Parts that already exist are accepted.
    size_t at = cleaned[0] == '/' ? 1 : 0;
    for (;;) {
        size_t slash = cleaned.find('/', at);
        partial = cleaned.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            error = systemError(errno);
            return nullptr;
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    struct stat st;
    // stat follows links, so a root that is a link to a folder is accepted.
    if (::stat(cleaned.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "it is not a folder";
        return nullptr;
    }
    return files;
}

}  // namespace uz
