// The stand-in unzip32.dll of the archive tests (see fake_unzip32.h). Built a
// second time without Wiz_SingleEntryUnzip (FAKE_WITHOUT_UNZIP_ENTRY) for the
// missing-entry test.
#include "fake_unzip32.h"

#include <windows.h>

#include <cstring>

namespace {

// Script and log are kept in the library, as the real one keeps its state.
FakeCall g_script[kFakeMaxCalls];
// Number of calls in the current script, capped at kFakeMaxCalls.
int32_t g_scriptCount = 0;
int32_t g_result = 0;
// Cleared by each FakeScript, then filled by the UzpVersion2 and Wiz_SingleEntryUnzip calls that
// follow.
FakeLogRecord g_log;

}  // namespace

extern "C" {

// Called before each extraction. A count above kFakeMaxCalls is cut to it, and the calls are
// copied, but their texts are only pointed at.
__declspec(dllexport) void FakeScript(const FakeCall* calls, int32_t count, int32_t result) {
    std::memset(&g_log, 0, sizeof g_log);
    g_scriptCount = count < kFakeMaxCalls ? count : kFakeMaxCalls;
    for (int32_t i = 0; i < g_scriptCount; ++i) g_script[i] = calls[i];
    g_result = result;
}

__declspec(dllexport) const FakeLogRecord* FakeLog(void) { return &g_log; }

__declspec(dllexport) int32_t UZ_API UzpVersion2(UnzipVersion* version) {
    ++g_log.versionCalls;
    // The version record is logged before anything is written into it, so the log holds what the
    // caller sent.
    std::memcpy(g_log.version, version, sizeof g_log.version);
    // What the library writes back is not the launcher's concern.
    std::strcpy(version->a, "6.0");
    return 0;
}

}  // extern "C"

#ifndef FAKE_WITHOUT_UNZIP_ENTRY
namespace {

// A null text is logged as "<null>" so it stays distinct from an empty one; longer texts are cut
// to 1023 characters plus the 0.
void CopyText(char (&to)[1024], const char* from) {
    if (from == nullptr) {
        std::strcpy(to, "<null>");
        return;
    }
    std::strncpy(to, from, sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

int32_t RunCall(const FakeCall& call, const UnzipCallbacks& callbacks, int32_t& passwordCalls) {
    // The kinds equal the UZ_SLOT constants, so kind - 1 indexes the callback table; a callback
    // left null answers -1.
    void* routine = callbacks.slot[call.kind - 1];
    if (routine == nullptr) return -1;
    switch (call.kind) {
        case kFakePrint:
            return reinterpret_cast<UzCollectPrintedText>(routine)(call.text, call.length);
        case kFakeOverwrite:
            return reinterpret_cast<UzAskOverwrite>(routine)(call.text);
        case kFakePassword: {
            uint8_t buffer[kFakePasswordBufferSize];
            // Filling with kFakeUntouched first lets tests tell the bytes the callback wrote from
            // the bytes it left alone.
            std::memset(buffer, kFakeUntouched, sizeof buffer);
            int32_t answer = reinterpret_cast<UzSupplyPassword>(routine)(reinterpret_cast<char*>(buffer),
                                                                         call.length, "Enter password:", "entry");
            // Only the first kFakeMaxPasswordCalls buffers are kept, while the count keeps rising,
            // so later requests are answered but not logged.
            if (passwordCalls < kFakeMaxPasswordCalls)
                std::memcpy(g_log.passwordBuffers[passwordCalls], buffer, sizeof buffer);
            ++passwordCalls;
            return answer;
        }
        case kFakeListing: {
            const int32_t* w = call.words;
            // The arguments after the entry's name are fixed values, the same for every scripted
            // entry.
            reinterpret_cast<UzAddListingLine>(routine)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8],
                                                        call.text, "Deflate", 0x12345678u, 1);
            return 0;
        }
        case kFakeConfirm:
            return reinterpret_cast<UzConfirmEntry>(routine)(call.text, call.length);
    }
    return -1;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t UZ_API Wiz_SingleEntryUnzip(int32_t includeCount, char** includeNames,
                                                          int32_t excludeCount, char** excludeNames,
                                                          UnzipOptions* options, UnzipCallbacks* callbacks) {
    ++g_log.unzipCalls;
    // Recording the version count here lets a test tell whether UzpVersion2 was called before this
    // extraction.
    g_log.versionCallsBeforeUnzip = g_log.versionCalls;
    std::memcpy(g_log.options, options, sizeof g_log.options);
    CopyText(g_log.archivePath, options->ArchivePath);
    CopyText(g_log.extractFolder, options->ExtractFolder);
    std::memcpy(g_log.slots, callbacks->slot, sizeof g_log.slots);
    g_log.includeCount = includeCount;
    g_log.excludeCount = excludeCount;
    g_log.listsAllNull = 1;
    // Both lists are read for UZ_ENTRY_NAME_LIST_LENGTH entries, so the caller must pass arrays at
    // least that long.
    for (int i = 0; i < UZ_ENTRY_NAME_LIST_LENGTH; ++i)
        if (includeNames[i] != nullptr || excludeNames[i] != nullptr) g_log.listsAllNull = 0;

    int32_t passwordCalls = 0;
    // Scripted calls run in order, and each answer is logged at its own index, so answers[i]
    // belongs to the i-th scripted call.
    for (int32_t i = 0; i < g_scriptCount; ++i) g_log.answers[i] = RunCall(g_script[i], *callbacks, passwordCalls);
    // Nothing of the table is read back, so the library may scribble on its spare slots.
    callbacks->slot[UZ_SLOT_COUNT - 1] = options;
    return g_result;
}
#endif
