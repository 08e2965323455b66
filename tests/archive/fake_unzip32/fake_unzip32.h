// A stand-in for unzip32.dll that the archive tests load in its place. It keeps
// what the launcher hands it and calls the launcher's callbacks as each test
// scripts them. Beside UzpVersion2 and Wiz_SingleEntryUnzip it exports
// FakeScript and FakeLog, which the tests find with GetProcAddress.
#pragma once

#include <stdint.h>

#include "unzip32.h"

enum FakeCallKind : int32_t {
    kFakePrint = UZ_SLOT_COLLECT_PRINTED_TEXT,  // text, length
    kFakeOverwrite = UZ_SLOT_ASK_OVERWRITE,     // text: the existing file's name
    kFakePassword = UZ_SLOT_SUPPLY_PASSWORD,    // length: the buffer size handed over
    kFakeListing = UZ_SLOT_ADD_LISTING_LINE,    // words[0..8], text: the entry's name
    kFakeConfirm = UZ_SLOT_CONFIRM_ENTRY,       // text, length
};

// One callback that Wiz_SingleEntryUnzip makes; the test owns the texts.
struct FakeCall {
    int32_t kind;
    const char* text;
    int32_t length;
    int32_t words[9];
};

enum { kFakeMaxCalls = 16, kFakePasswordBufferSize = 512, kFakeMaxPasswordCalls = 4 };
// Every byte of a password buffer is this before the callback runs.
enum { kFakeUntouched = 0xAA };

struct FakeLogRecord {
    int32_t versionCalls;
    int32_t unzipCalls;
    int32_t versionCallsBeforeUnzip;  // UzpVersion2 calls made before the latest Wiz_SingleEntryUnzip
    uint8_t version[sizeof(UnzipVersion)];  // the version record as received
    uint8_t options[sizeof(UnzipOptions)];  // the option record as received
    char archivePath[1024];
    char extractFolder[1024];
    void* slots[UZ_SLOT_COUNT];
    int32_t includeCount, excludeCount;
    int32_t listsAllNull;  // both name lists held 100 null pointers
    int32_t answers[kFakeMaxCalls];
    uint8_t passwordBuffers[kFakeMaxPasswordCalls][kFakePasswordBufferSize];
};

extern "C" {
// Sets the callbacks of the next Wiz_SingleEntryUnzip and its result, and clears the log.
typedef void (*FakeScriptFn)(const FakeCall* calls, int32_t count, int32_t result);
typedef const FakeLogRecord* (*FakeLogFn)(void);
}
