#include "temp_folder_turns.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "events.h"
#include "fso.h"
#include "text.h"

namespace {

// How long a launcher waits for an ended session program to let go of its files.
constexpr DWORD kSessionEndWaitMs = 10000;
// Window events are handled this often while a launcher waits for its turn.
constexpr DWORD kPumpIntervalMs = 100;

// One name for every spelling of a folder: its full path with one backslash
// between names, in long names, upper case, without a trailing backslash.
std::wstring FolderKey(const std::wstring& folder) {
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetLongPathNameW(folder.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path = rt::LongPathForm(n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : folder);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return rt::UCase(path);
}

// Kernel object names cannot hold a backslash and are bounded: the folder goes
// in as a 64-bit FNV-1a hash of its key. Two folders whose hashes meet only
// take turns that they need not take.
std::wstring FolderHash(const std::wstring& folder) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t c : FolderKey(folder)) {
        hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001B3ull;
    }
    wchar_t text[17];
    swprintf(text, 17, L"%016llX", static_cast<unsigned long long>(hash));
    return text;
}

uint64_t CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The file's identity (volume and index), which every spelling of its path shares.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    rt::Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && GetFileInformationByHandle(file.get(), &info);
}

bool RunsProgram(HANDLE process, const std::wstring& program) {
    std::vector<wchar_t> image(32768);
    DWORD size = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return false;
    BY_HANDLE_FILE_INFORMATION running{}, wanted{};
    if (!FileIdentity(std::wstring(image.data(), size), running) || !FileIdentity(program, wanted)) return false;
    return running.dwVolumeSerialNumber == wanted.dwVolumeSerialNumber &&
           running.nFileIndexHigh == wanted.nFileIndexHigh && running.nFileIndexLow == wanted.nFileIndexLow;
}

}  // namespace

std::wstring TempFolderTurns::LockName(const std::wstring& tempFolder) {
    return L"Local\\QOX.TempFolder." + FolderHash(tempFolder) + L".Turn";
}

std::wstring TempFolderTurns::RecordName(const std::wstring& tempFolder) {
    return L"Local\\QOX.TempFolder." + FolderHash(tempFolder) + L".Record";
}

TempFolderTurns::TempFolderTurns(const std::wstring& tempFolder) {
    // Neither handle is inherited by the session program, which must not keep
    // the record alive or stand in for a launcher.
    lock_.reset(CreateMutexW(nullptr, FALSE, LockName(tempFolder).c_str()));
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TempFolderRecord),
                                      RecordName(tempFolder).c_str()));
    if (mapping_) view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(TempFolderRecord)));
    // A new mapping is all zeros: no start yet, no session.
    record_ = static_cast<TempFolderRecord*>(view_.get());
}

TempFolderTurns::Turn TempFolderTurns::Take(DWORD waitMs) {
    if (!lock_) return Turn();
    const DWORD began = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - began;
        const DWORD slice = waited >= waitMs ? 0 : std::min(kPumpIntervalMs, waitMs - waited);
        const DWORD result = WaitForSingleObject(lock_.get(), slice);
        // An abandoned lock was held by a launcher that ended: the turn is free.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return Turn(lock_.get());
        if (result != WAIT_TIMEOUT || slice == 0) return Turn();
        // The splash window stays alive while the launcher waits.
        rt::DoEvents();
    }
}

int64_t TempFolderTurns::BeginStart() {
    if (record_ == nullptr) return 0;
    return InterlockedIncrement64(&record_->latestStart);
}

bool TempFolderTurns::IsLatestStart(int64_t start) const {
    if (record_ == nullptr) return true;
    return InterlockedCompareExchange64(&record_->latestStart, 0, 0) == start;
}

void TempFolderTurns::RecordSession(int64_t start, HANDLE process) {
    if (record_ == nullptr || !IsLatestStart(start)) return;
    record_->sessionProcessId = GetProcessId(process);
    record_->sessionCreated = CreationTime(process);
}

void TempFolderTurns::ForgetSession(int64_t start) {
    if (record_ == nullptr || !IsLatestStart(start)) return;
    record_->sessionProcessId = 0;
    record_->sessionCreated = 0;
}

void TempFolderTurns::EndRecordedSession(const std::wstring& program) {
    if (record_ == nullptr || record_->sessionProcessId == 0) return;
    const DWORD processId = record_->sessionProcessId;
    const uint64_t created = record_->sessionCreated;
    record_->sessionProcessId = 0;
    record_->sessionCreated = 0;
    if (processId == GetCurrentProcessId()) return;
    // Only the very process that was recorded (not a later one that got its
    // identifier) and only while it runs the session program of this folder:
    // whatever else wrote the record, nothing else is ended.
    rt::Handle process(
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process || CreationTime(process.get()) != created || !RunsProgram(process.get(), program)) return;
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), kSessionEndWaitMs);
}
