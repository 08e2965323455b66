// Benchmark: extracts archives with this library, with 7-Zip and with bsdtar,
// each in its own process, and prints wall times, ratios and peak memory.
//
//   unzip32_bench extract ARCHIVE FOLDER PASSWORD   one extraction with the library
//   unzip32_bench compare FOLDER ARCHIVE... [--cores N] [--runs N] [--password P]
//   unzip32_bench bounded FOLDER ARCHIVE SECONDS MIB  the library alone, against bounds of time
//                                                     and peak memory (exit code 1 beyond them)
//   unzip32_bench collide FOLDER [COUNT]    COUNT folders whose names collide in std::hash against
//                                           as many random names (exit code 1 beyond 1.5 times)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "extract.h"
#include "posix_files.h"
#include "zip_builder.h"

namespace {

class QuietHost final : public uz::Host {
public:
    explicit QuietHost(std::string password) : password_(std::move(password)) {}
    void print(const std::string& text) override { std::fputs(text.c_str(), stderr); }
    std::optional<std::string> supplyPassword(const std::string&, const std::string&) override { return password_; }
    void addListingLine(const uz::ListingLine&) override {}
    void confirmEntry(const std::string&) override {}

private:
    std::string password_;
};

int extractOnce(const std::string& archive, const std::string& folder, const std::string& password) {
    std::string error;
    auto source = uz::openPosixArchive(archive, error);
    if (!source) {
        std::cerr << archive << ": " << error << "\n";
        return 1;
    }
    auto files = uz::openPosixFolder(folder, error);
    if (!files) {
        std::cerr << folder << ": " << error << "\n";
        return 1;
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    QuietHost host(password);
    uz::Settings settings;
    settings.overwrite = true;
    settings.archiveName = archive;
    // One worker per processor this process may use.
    settings.threads = std::max(1, CPU_COUNT(&cpus));
    return uz::extractArchive(*source, files.get(), host, settings);
}

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    int status = 0;
};

// With `quiet`, the command's messages go nowhere either.
Measure runCommand(const std::vector<std::string>& command, int cores, bool quiet = false) {
    auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);  // or the child would print our pending lines again
    pid_t child = fork();
    if (child == 0) {
        if (cores > 0) {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            for (int i = 0; i < cores; ++i) CPU_SET(i, &cpus);
            sched_setaffinity(0, sizeof cpus, &cpus);
        }
        std::freopen("/dev/null", "w", stdout);
        if (quiet) std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

int compare(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path work = argv[2];
    std::vector<std::string> archives;
    int cores = 0, runs = 3;
    std::string password = "morvekaln";
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--cores" && i + 1 < argc) cores = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (arg == "--password" && i + 1 < argc) password = argv[++i];
        else archives.push_back(arg);
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    struct Tool {
        const char* name;
        std::vector<std::string> (*command)(const std::string& self, const std::string& archive,
                                            const std::string& out, const std::string& password);
    };
    const Tool tools[] = {
        {"unzip32", [](const std::string& self, const std::string& a, const std::string& o, const std::string& p) {
             return std::vector<std::string>{self, "extract", a, o, p};
         }},
        {"7z x", [](const std::string&, const std::string& a, const std::string& o, const std::string& p) {
             return std::vector<std::string>{"7z", "x", "-y", "-bd", "-bso0", "-bsp0", "-p" + p, "-o" + o, a};
         }},
        {"bsdtar", [](const std::string&, const std::string& a, const std::string& o, const std::string& p) {
             return std::vector<std::string>{"bsdtar", "-x", "-f", a, "-C", o, "--passphrase", p};
         }},
    };
    std::printf("%s processors; best of %d runs\n", cores > 0 ? std::to_string(cores).c_str() : "all", runs);
    std::printf("%-28s %-8s %9s %9s %11s\n", "archive", "tool", "seconds", "vs 7z", "peak MiB");
    for (const std::string& archive : archives) {
        double sevenZip = 0;
        std::vector<std::pair<const Tool*, Measure>> results;
        for (const Tool& tool : tools) {
            Measure best;
            best.seconds = 1e9;
            for (int r = 0; r < runs; ++r) {
                const fs::path out = work / "out";
                fs::remove_all(out);
                fs::create_directories(out);
                sync();
                Measure m = runCommand(tool.command(self, archive, out.string(), password), cores);
                if (m.status != 0) std::fprintf(stderr, "%s exited with %d on %s\n", tool.name, m.status, archive.c_str());
                if (m.seconds < best.seconds) best = m;
            }
            if (std::string(tool.name) == "7z x") sevenZip = best.seconds;
            results.emplace_back(&tool, best);
        }
        for (auto& [tool, m] : results)
            std::printf("%-28s %-8s %9.3f %8.2fx %11.1f\n", fs::path(archive).filename().c_str(), tool->name,
                        m.seconds, sevenZip / m.seconds, double(m.peakKiB) / 1024.0);
    }
    std::filesystem::remove_all(work / "out");
    return 0;
}

// One run of the library alone, quietly, on all processors, folded into
// `best`: the best time, and the highest peak of memory.
void runLibrary(const std::filesystem::path& work, const std::string& archive, Measure& best) {
    namespace fs = std::filesystem;
    const fs::path out = work / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    const Measure m = runCommand({fs::canonical("/proc/self/exe").string(), "extract", archive, out.string(), "none"}, 0, true);
    fs::remove_all(out);
    const long peakKiB = std::max(best.peakKiB, m.peakKiB);
    if (best.seconds == 0 || m.seconds < best.seconds) best = m;  // 0: no run yet
    best.peakKiB = peakKiB;
}

// A hostile archive must fail quickly and in little memory, whatever result
// it gives: the best of three runs is held against the bounds.
int bounded(char** argv) {
    namespace fs = std::filesystem;
    const fs::path work = argv[2];
    const std::string archive = argv[3];
    const double seconds = std::atof(argv[4]), mib = std::atof(argv[5]);
    Measure best;
    for (int r = 0; r < 3; ++r) runLibrary(work, archive, best);
    const bool within = best.seconds < seconds && double(best.peakKiB) / 1024.0 < mib;
    std::printf("%-28s %-8s %9.3f s %9.1f MiB peak   result %d   bounds %.0f s, %.0f MiB: %s\n",
                fs::path(archive).filename().c_str(), "unzip32", best.seconds, double(best.peakKiB) / 1024.0,
                best.status, seconds, mib, within ? "within" : "BEYOND");
    return within ? 0 : 1;
}

// ---------------------------------------------------------------- names chosen to collide

// libstdc++'s std::hash of a string (std::_Hash_bytes on a 64-bit target) is
// MurmurHash64A with a fixed seed. Each of its steps can be undone, so names
// can be chosen whose keys all reach one inner state after their last 8-byte
// block, and so one hash.
constexpr uint64_t murmurMul = 0xc6a4a7935bd1e995ull;
constexpr uint64_t stdHashSeed = 0xc70f6907ull;

constexpr uint64_t inverseOf(uint64_t odd) {
    uint64_t x = odd;  // right in 3 bits; each Newton step doubles that
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t murmurMulInverse = inverseOf(murmurMul);
static_assert(murmurMul * murmurMulInverse == 1);

// Its own inverse: the top 17 bits pass unchanged, and they are what is shifted in.
uint64_t shiftMix(uint64_t v) { return v ^ (v >> 47); }
uint64_t mixBlock(uint64_t block) { return shiftMix(block * murmurMul) * murmurMul; }
uint64_t unmixBlock(uint64_t mixed) { return shiftMix(mixed * murmurMulInverse) * murmurMulInverse; }
uint64_t absorb(uint64_t state, uint64_t block) { return (state ^ mixBlock(block)) * murmurMul; }

// Bytes that a name may hold anywhere: printable ASCII but for the space, the
// dot and the characters that Windows forbids.
const std::string nameBytes = [] {
    std::string bytes;
    for (char c = '!'; c <= '~'; ++c)
        if (!std::strchr("<>:\"|?*/\\.", c)) bytes += c;
    return bytes;
}();

constexpr size_t collidingNameLength = 16;  // with the 8-byte parent number: three whole blocks

// `count` names of 16 bytes whose keys below folder node `parent` (the
// parent's number, then the name, as the folder tree keyed them) share one
// std::hash value: the first 8 bytes run through the allowed bytes, the last
// 8 are solved for, and kept when every one of them is allowed too.
std::vector<std::string> collidingNames(size_t count, uint64_t parent) {
    bool allowed[256] = {};
    for (char c : nameBytes) allowed[uint8_t(c)] = true;
    const size_t keyLength = 8 + collidingNameLength;
    const uint64_t afterParent = absorb(stdHashSeed ^ (keyLength * murmurMul), parent);
    const uint64_t target = 0x5eed5eed5eed5eedull;  // any inner state will do
    const uint64_t beforeTarget = target * murmurMulInverse;
    std::vector<std::string> names;
    size_t digits[8] = {};
    char head[8];
    for (size_t i = 0; i < 8; ++i) head[i] = nameBytes[0];
    while (names.size() < count) {
        for (size_t i = 0; i < 8; ++i) {  // the next head, as an odometer over the allowed bytes
            if (++digits[i] < nameBytes.size()) {
                head[i] = nameBytes[digits[i]];
                break;
            }
            digits[i] = 0;
            head[i] = nameBytes[0];
        }
        const uint64_t first = uz::readLe64(reinterpret_cast<const uint8_t*>(head));  // as _Hash_bytes loads it
        const uint64_t last = unmixBlock(absorb(afterParent, first) ^ beforeTarget);
        bool fits = true;  // without a branch per byte: most bytes are not allowed
        for (int i = 0; i < 8; ++i) fits &= allowed[uint8_t(last >> (8 * i))];
        if (fits) {
            std::string name(head, 8);
            for (int i = 0; i < 8; ++i) name += char(last >> (8 * i));
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> randomNames(size_t count) {
    std::mt19937_64 random(42);
    std::vector<std::string> names(count);
    for (std::string& name : names)
        for (size_t i = 0; i < collidingNameLength; ++i) name += nameBytes[random() % nameBytes.size()];
    return names;
}

// How many values std::hash gives the old keys: the parent's number in this
// machine's byte order, then the name.
size_t distinctHashes(const std::vector<std::string>& names, size_t parent) {
    std::vector<size_t> hashes;
    for (const std::string& name : names)
        hashes.push_back(std::hash<std::string>{}(std::string(reinterpret_cast<const char*>(&parent), sizeof parent) + name));
    std::sort(hashes.begin(), hashes.end());
    return size_t(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
}

// A folder "d" (folder node 1, the first met), then one folder in it per name.
std::string foldersArchive(const std::vector<std::string>& names) {
    std::vector<uztest::TestEntry> entries(names.size() + 1);
    entries[0].name = "d/";
    for (size_t i = 0; i < names.size(); ++i) entries[i + 1].name = "d/" + names[i] + "/";
    for (uztest::TestEntry& e : entries) e.method = 0;
    uztest::ArchiveOptions options;
    options.zip64End = entries.size() >= 0xffff;
    return uztest::buildZip(entries, options).bytes;
}

// The library on the two archives, best of five runs each, taken in turns so
// that the load of a shared machine falls on both alike: the colliding names
// may take at most 1.5 times as long as the random ones.
int collide(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path work = argv[2];
    const size_t count = argc > 3 ? size_t(std::atol(argv[3])) : 40000;
    const uint64_t parent = 1;
    static_assert(sizeof(size_t) == 8, "the names collide in the 64-bit std::hash");
    struct Case {
        const char* file;
        const char* what;
        std::vector<std::string> names;
        Measure best;
    } cases[] = {{"collide.zip", "colliding names", collidingNames(count, parent), {}},
                 {"random.zip", "random names", randomNames(count), {}}};
    if (distinctHashes(cases[0].names, parent) != 1) {
        std::fprintf(stderr, "the chosen names do not share one std::hash value\n");
        return 1;
    }
    std::printf("%zu folders in one folder; %zu distinct std::hash values of the old keys with colliding names, "
                "%zu with random names; best of 5 runs\n",
                count, distinctHashes(cases[0].names, parent), distinctHashes(cases[1].names, parent));
    fs::create_directories(work);
    for (Case& c : cases) std::ofstream(work / c.file, std::ios::binary) << foldersArchive(c.names);
    for (int r = 0; r < 5; ++r)
        for (Case& c : cases) runLibrary(work, (work / c.file).string(), c.best);
    for (const Case& c : cases)
        std::printf("%-28s %-8s %9.3f s %9.1f MiB peak   result %d   (%s)\n", c.file, "unzip32", c.best.seconds,
                    double(c.best.peakKiB) / 1024.0, c.best.status, c.what);
    const double ratio = cases[0].best.seconds / cases[1].best.seconds;
    const bool within = ratio <= 1.5 && cases[0].best.status == 0 && cases[1].best.status == 0;
    std::printf("colliding / random: %.2fx, bound 1.5x: %s\n", ratio, within ? "within" : "BEYOND");
    return within ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "extract" && argc == 5) return extractOnce(argv[2], argv[3], argv[4]);
    if (mode == "compare" && argc >= 4) return compare(argc, argv);
    if (mode == "bounded" && argc == 6) return bounded(argv);
    if (mode == "collide" && (argc == 3 || argc == 4)) return collide(argc, argv);
    std::cerr << "usage: unzip32_bench extract ARCHIVE FOLDER PASSWORD\n"
                 "       unzip32_bench compare WORK_FOLDER ARCHIVE... [--cores N] [--runs N] [--password P]\n"
                 "       unzip32_bench bounded WORK_FOLDER ARCHIVE SECONDS MIB\n"
                 "       unzip32_bench collide WORK_FOLDER [COUNT]\n";
    return 2;
}
