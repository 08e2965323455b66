// The interface between QOX and its UnZip library, unzip32.dll.
//
// QOX loads the library by name and calls its two entries, UzpVersion2 and
// Wiz_SingleEntryUnzip; the library calls back up to five routines of QOX
// through the table UnzipCallbacks. On the 32-bit target every record has
// exactly the sizes and offsets that the launcher's binding gives it; on the
// 64-bit target the same records take their natural C layout.
#ifndef QOX_UNZIP32_H
#define QOX_UNZIP32_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define UZ_API __stdcall
#else
#define UZ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UnzipOptions {
    int32_t ExtractOnlyNewer;
    int32_t SpaceToUnderScore;
    int32_t PromptOverwrite;
    int32_t MessageLevel;
    int32_t WriteToStdOut;
    int32_t TestZip;
    int32_t ExtractList;
    int32_t ExtractNewer;
    int32_t DisplayComment;
    int32_t HonorDirectories;
    int32_t OverWriteFiles;
    int32_t ConvertCRtoCRLF;
    int32_t Verbose;
    int32_t CaseSensitive;
    int32_t Privilege;
    char *ArchivePath;   /* NUL-terminated, ANSI code page */
    char *ExtractFolder; /* NUL-terminated, ANSI code page */
} UnzipOptions;

/* Slots counted from 1; a slot of 0 is never called. */
enum {
    UZ_SLOT_COLLECT_PRINTED_TEXT = 1,
    UZ_SLOT_ASK_OVERWRITE = 3,
    UZ_SLOT_SUPPLY_PASSWORD = 4,
    UZ_SLOT_ADD_LISTING_LINE = 5,
    UZ_SLOT_CONFIRM_ENTRY = 6,
    UZ_SLOT_COUNT = 11
};

typedef struct UnzipCallbacks {
    void *slot[UZ_SLOT_COUNT];
} UnzipCallbacks;

typedef struct UnzipVersion {
    int32_t size;
    int32_t flags;
    char a[10], b[20], c[10];
    uint8_t d[4], e[4], f[4], g[4];
} UnzipVersion;

enum { UZ_ENTRY_NAME_LIST_LENGTH = 100 };
typedef char *EntryNameList[UZ_ENTRY_NAME_LIST_LENGTH];

/* Callbacks. Texts are NUL-terminated, ANSI code page, valid only during the call. */
typedef int32_t(UZ_API *UzCollectPrintedText)(const char *text, int32_t length);
typedef int32_t(UZ_API *UzAskOverwrite)(const char *existingFile);
typedef int32_t(UZ_API *UzSupplyPassword)(char *buffer, int32_t size, const char *prompt,
                                          const char *entryName);
typedef void(UZ_API *UzAddListingLine)(int32_t size, int32_t compressedSize, int32_t ratioPercent,
                                       int32_t month, int32_t day, int32_t year, int32_t hour,
                                       int32_t minute, int32_t reserved, const char *entryName,
                                       const char *method, uint32_t crc, int32_t encrypted);
typedef int32_t(UZ_API *UzConfirmEntry)(const char *entryName, int32_t length);

/* Answers of AskOverwrite. */
enum { UZ_OVERWRITE_NO = 100, UZ_OVERWRITE_YES = 102, UZ_OVERWRITE_CANCEL = 104 };
/* Answers of SupplyPassword. */
enum { UZ_PASSWORD_WRITTEN = 0, UZ_PASSWORD_NONE = 1 };

/* Results of Wiz_SingleEntryUnzip: 0 when every entry was handled without a
 * problem, otherwise the kind of the first problem met (archive problems come
 * before any entry; entry problems in the order of the archive). The text
 * printed through CollectPrintedText during the call says which entries were
 * concerned and why. */
enum {
    UZ_OK = 0,
    UZ_ERR_ARCHIVE_UNREADABLE = 1, /* the archive is missing, cannot be opened, or a read failed */
    UZ_ERR_NOT_ZIP = 2,            /* no ZIP end record: empty, truncated or not a ZIP archive */
    UZ_ERR_DAMAGED_ARCHIVE = 3,    /* directory records point outside the file, counts lie, entries overlap */
    UZ_ERR_DAMAGED_ENTRY = 4,      /* entry data fails its CRC, is truncated, or is longer than declared */
    UZ_ERR_BAD_PASSWORD = 5,       /* the password given does not decrypt an encrypted entry */
    UZ_ERR_NO_PASSWORD = 6,        /* an entry is encrypted and no password was given (declined or no callback) */
    UZ_ERR_UNSUPPORTED = 7,        /* method other than stored or deflated, AES or other strong encryption */
    UZ_ERR_MULTI_DISK = 8,         /* the archive spans several disks */
    UZ_ERR_UNSAFE_NAME = 9,        /* a name or link that would leave the folder or that Windows would alter */
    UZ_ERR_WRITE = 10,             /* a folder or file could not be created, written or renamed */
    UZ_ERR_DISK_FULL = 11,         /* the disk filled up while writing */
    UZ_ERR_CANCELLED = 12,         /* AskOverwrite answered cancel: later existing files were left */
    UZ_ERR_BAD_CALL = 13,          /* no options, no archive path, or a negative name count */
    UZ_ERR_NO_MEMORY = 14          /* the library ran out of memory or hit an internal fault */
};

/* Entries of the library, exported under these plain names on both targets. */
typedef int32_t(UZ_API *UzpVersion2Fn)(UnzipVersion *version);
typedef int32_t(UZ_API *WizSingleEntryUnzipFn)(int32_t includeCount, char **includeNames,
                                               int32_t excludeCount, char **excludeNames,
                                               UnzipOptions *options, UnzipCallbacks *callbacks);

#ifdef __cplusplus
} /* extern "C" */

#define UZ_FIELD_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(UnzipOptions) == 68, "UnzipOptions is 68 bytes on win32");
UZ_FIELD_AT(UnzipOptions, Privilege, 56);
UZ_FIELD_AT(UnzipOptions, ArchivePath, 60);
UZ_FIELD_AT(UnzipOptions, ExtractFolder, 64);
static_assert(sizeof(UnzipCallbacks) == 44, "UnzipCallbacks is 44 bytes on win32");
static_assert(sizeof(EntryNameList) == 400, "EntryNameList is 400 bytes on win32");
#elif defined(_WIN64) || UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(UnzipOptions) == 80, "UnzipOptions is 80 bytes on win64");
UZ_FIELD_AT(UnzipOptions, ArchivePath, 64);
UZ_FIELD_AT(UnzipOptions, ExtractFolder, 72);
static_assert(sizeof(UnzipCallbacks) == 88, "UnzipCallbacks is 88 bytes on win64");
static_assert(sizeof(EntryNameList) == 800, "EntryNameList is 800 bytes on win64");
#endif
UZ_FIELD_AT(UnzipOptions, ExtractOnlyNewer, 0);
UZ_FIELD_AT(UnzipOptions, SpaceToUnderScore, 4);
UZ_FIELD_AT(UnzipOptions, PromptOverwrite, 8);
UZ_FIELD_AT(UnzipOptions, MessageLevel, 12);
UZ_FIELD_AT(UnzipOptions, WriteToStdOut, 16);
UZ_FIELD_AT(UnzipOptions, TestZip, 20);
UZ_FIELD_AT(UnzipOptions, ExtractList, 24);
UZ_FIELD_AT(UnzipOptions, ExtractNewer, 28);
UZ_FIELD_AT(UnzipOptions, DisplayComment, 32);
UZ_FIELD_AT(UnzipOptions, HonorDirectories, 36);
UZ_FIELD_AT(UnzipOptions, OverWriteFiles, 40);
UZ_FIELD_AT(UnzipOptions, ConvertCRtoCRLF, 44);
UZ_FIELD_AT(UnzipOptions, Verbose, 48);
UZ_FIELD_AT(UnzipOptions, CaseSensitive, 52);
static_assert(sizeof(UnzipVersion) == 64, "UnzipVersion is 64 bytes on both targets");
UZ_FIELD_AT(UnzipVersion, flags, 4);
UZ_FIELD_AT(UnzipVersion, a, 8);
UZ_FIELD_AT(UnzipVersion, b, 18);
UZ_FIELD_AT(UnzipVersion, c, 38);
UZ_FIELD_AT(UnzipVersion, d, 48);
UZ_FIELD_AT(UnzipVersion, e, 52);
UZ_FIELD_AT(UnzipVersion, f, 56);
UZ_FIELD_AT(UnzipVersion, g, 60);
#undef UZ_FIELD_AT
#endif /* __cplusplus */

#endif /* QOX_UNZIP32_H */
