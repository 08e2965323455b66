// Benchmark: extracts archives with this library, with 7-Zip and with bsdtar,
// each in its own process, and prints wall times, ratios and peak memory.
//
//   unzip32_bench extract ARCHIVE FOLDER PASSWORD   one extraction with the library
//   unzip32_bench compare FOLDER ARCHIVE... [--cores N] [--runs N] [--password P]
//   unzip32_bench bounded FOLDER ARCHIVE SECONDS MIB  the library alone, against bounds of time
//                                                     and peak memory (exit code 1 beyond them)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "extract.h"
#include "posix_files.h"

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

// A hostile archive must fail quickly and in little memory, whatever result
// it gives: the best of three runs is held against the bounds.
int bounded(char** argv) {
    namespace fs = std::filesystem;
    const fs::path work = argv[2];
    const std::string archive = argv[3];
    const double seconds = std::atof(argv[4]), mib = std::atof(argv[5]);
    const std::string self = fs::canonical("/proc/self/exe").string();
    Measure best;
    best.seconds = 1e9;
    for (int r = 0; r < 3; ++r) {
        const fs::path out = work / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        Measure m = runCommand({self, "extract", archive, out.string(), "none"}, 0, true);
        if (m.seconds < best.seconds) best = m;
        best.peakKiB = std::max(best.peakKiB, m.peakKiB);
    }
    fs::remove_all(work / "out");
    const bool within = best.seconds < seconds && double(best.peakKiB) / 1024.0 < mib;
    std::printf("%-28s %-8s %9.3f s %9.1f MiB peak   result %d   bounds %.0f s, %.0f MiB: %s\n",
                fs::path(archive).filename().c_str(), "unzip32", best.seconds, double(best.peakKiB) / 1024.0,
                best.status, seconds, mib, within ? "within" : "BEYOND");
    return within ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "extract" && argc == 5) return extractOnce(argv[2], argv[3], argv[4]);
    if (mode == "compare" && argc >= 4) return compare(argc, argv);
    if (mode == "bounded" && argc == 6) return bounded(argv);
    std::cerr << "usage: unzip32_bench extract ARCHIVE FOLDER PASSWORD\n"
                 "       unzip32_bench compare WORK_FOLDER ARCHIVE... [--cores N] [--runs N] [--password P]\n"
                 "       unzip32_bench bounded WORK_FOLDER ARCHIVE SECONDS MIB\n";
    return 2;
}
