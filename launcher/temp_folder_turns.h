// What the launchers that use one temporary folder share, so that they take
// turns at it: a named lock, which a launcher holds while it cleans, copies,
// extracts and starts its session and while it cleans up (never while its
// session runs), and a record in named shared memory of the latest start, its
// number and its session program. A later start replaces an open session: it
// ends that session, program and all, and owns the folder from then on.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "win_handles.h"

// The shared record. Launchers of both targets (32-bit and 64-bit) may share
// it, so its layout is fixed.
struct TempFolderRecord {
    int64_t latestStart;       // raised by every start
    uint32_t sessionProcessId;  // the latest start's session program, 0 for none
    uint32_t reserved;
    uint64_t sessionCreated;   // that process's creation time, which tells it from a later one with its identifier
};
static_assert(sizeof(TempFolderRecord) == 24);
static_assert(offsetof(TempFolderRecord, latestStart) == 0);
static_assert(offsetof(TempFolderRecord, sessionProcessId) == 8);
static_assert(offsetof(TempFolderRecord, sessionCreated) == 16);

class TempFolderTurns {
public:
    // How long a launcher waits for its turn before it goes on without it:
    // long enough for another launcher to copy and extract a large session.
    static constexpr DWORD kWaitMs = 60000;

    // A turn at the folder, held until Release or until it goes; a launcher
    // that ends holding one gives it up all the same.
    class Turn {
    public:
        Turn() = default;
        ~Turn() { Release(); }
        Turn(Turn&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Turn& operator=(Turn&& other) noexcept {
            if (this != &other) {
                Release();
                lock_ = std::exchange(other.lock_, nullptr);
            }
            return *this;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        bool held() const { return lock_ != nullptr; }
        void Release() {
            if (lock_ != nullptr) ReleaseMutex(std::exchange(lock_, nullptr));
        }

    private:
        friend class TempFolderTurns;
        explicit Turn(HANDLE lock) : lock_(lock) {}
        HANDLE lock_ = nullptr;
    };

    // Opens (or makes) the lock and the record of a temporary folder; every
    // spelling of one folder (long or short names, any case) gives the same.
    explicit TempFolderTurns(const std::wstring& tempFolder);

    // Waits for the turn, at most waitMs, handling window events meanwhile;
    // after that the turn comes back not held and the launcher goes on
    // without it, as it would alone.
    Turn Take(DWORD waitMs = kWaitMs);

    // A new start: its number, higher than that of every earlier start.
    int64_t BeginStart();
    // Whether no start came after this one.
    bool IsLatestStart(int64_t start) const;
    // The session program of a start that is still the latest.
    void RecordSession(int64_t start, HANDLE process);
    // The latest start's session has ended: there is nothing to end any more.
    void ForgetSession(int64_t start);
    // Ends the recorded session program, if it is still that process and runs
    // `program`, and waits until it has ended (a running program's file cannot
    // be deleted). Its window need not be there yet.
    void EndRecordedSession(const std::wstring& program);

    // The names of the lock and of the record of a temporary folder.
    static std::wstring LockName(const std::wstring& tempFolder);
    static std::wstring RecordName(const std::wstring& tempFolder);

private:
    rt::Handle lock_;
    rt::Handle mapping_;
    rt::MappedView view_;
    TempFolderRecord* record_ = nullptr;
};
