// CodeModule: the binding to the UnZip library unzip32.dll. RunUnzip hands the
// library one archive with its options and a table of callbacks; the callbacks
// below collect what the library prints, answer its password requests with the
// archive password and ask the overwrite question.
#pragma once

#include <cstdint>
#include <string>

#include "unzip32.h"

namespace CodeModule {

// The download folder that the main window works out at start-up.
extern std::wstring DownloadFolder;

// State of the latest extraction, shared by every CGUnzipFiles object. RunUnzip
// resets it before each extraction; the callbacks fill it during the call.
extern std::wstring LastMessageText;   // what GetLastMessage returns
extern std::wstring PrintedText;       // every printed chunk so far
extern std::wstring ListingText;       // header line, then one line per entry
extern int16_t ListingLineCount;       // entry lines written (the header is due while 0)
extern int16_t PasswordDeclined;       // 1 once no password could be given
// What the launcher tells a publisher when no session program could start:
extern bool LibraryNotLoaded;             // unzip32.dll, or one of its entries, could not be loaded
extern std::wstring SettingsFileNotRead;  // the QOX.ini that is there but could not be read, or empty

// Runs one extraction through the library and returns its result unchanged.
// The fifteen options are 16-bit values (on/off as 1 or 0), in the order of
// CGUnzipFiles' properties. Raises every error again under the source
// "CodeModule::RunUnzip".
int32_t RunUnzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir,
                 int16_t bExtractNewer, int16_t bSpaceToUnderScore, int16_t bPromptOverwrite,
                 int16_t iMessageLevel, int16_t bWriteToStdOut, int16_t bTestZip, int16_t iExtractList,
                 int16_t bExtractOnlyNewer, int16_t bDisplayComment, int16_t bHonorDirectories,
                 int16_t bOverWriteFiles, int16_t bConvertCRtoCRLF, int16_t bVerbose,
                 int16_t bCaseSensitive, int16_t iPrivilege);

// Hands a routine's address back unchanged; RunUnzip fills the callback table through it.
uintptr_t CallbackAddress(uintptr_t address);

// The archive password: key Password of section [Archive] in QOX.ini in the
// application folder, read anew at every call and at any path length;
// "morvekaln" when the file or the key is absent. An empty value means that no
// password is available. A QOX.ini that is there but cannot be read raises the
// run time's error, and SettingsFileNotRead names it.
std::wstring ArchivePassword();

// The library's callbacks (slots 1, 3, 4, 5 and 6 of UnzipCallbacks). They are
// called from C code inside the library, so no exception ever leaves them: an
// error that one of them does not trap is kept and raised by RunUnzip once the
// library has returned.
int32_t UZ_API CollectPrintedText(const char* text, int32_t length);
int32_t UZ_API AskOverwrite(const char* existingFile);
int32_t UZ_API SupplyPassword(char* buffer, int32_t size, const char* prompt, const char* entryName);
void UZ_API AddListingLine(int32_t size, int32_t compressedSize, int32_t ratioPercent, int32_t month,
                           int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t reserved,
                           const char* entryName, const char* method, uint32_t crc, int32_t encrypted);
int32_t UZ_API ConfirmEntry(const char* entryName, int32_t length);

}  // namespace CodeModule
