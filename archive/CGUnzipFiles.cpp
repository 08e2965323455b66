/*
 * Keeps one extraction's settings in fields and passes them all to CodeModule::RunUnzip when Unzip
 * is called. On/off setters store 1 or 0 through OnOff, and each getter reports true only for a
 * stored 1. The three numeric properties are stored at 32 bits and checked against the 16-bit
 * range only when Unzip runs. Unzip may first replace the archive path and target folder, then
 * narrows the numbers and hands everything over in one call; an error from either step is raised
 * again under one source name.
 */
#include "CGUnzipFiles.h"

#include "CodeModule.h"
#include "rt_error.h"

namespace {

// Source name attached to every error that Unzip raises again.
constexpr wchar_t kUnzipSource[] = L"CGUnZipFiles::Unzip";

// On/off options are kept as 1 or 0 whatever form a true value had, so the
// library always receives 1 for on.
int16_t OnOff(bool value) { return value ? 1 : 0; }

// The library takes the numeric options as 16-bit values; anything wider is an overflow.
int16_t NarrowToInteger(int32_t value) {
    // The range is that of int16_t: 32767 passes, while 32768 and -32769 both raise the overflow
    // error.
    if (value < INT16_MIN || value > INT16_MAX) rt::Raise(rt::kErrOverflow);
    return static_cast<int16_t>(value);
}

}  // namespace

bool CGUnzipFiles::ExtractNewer() const { return extractNewer_ == 1; }
void CGUnzipFiles::SetExtractNewer(bool bExtractNewer) { extractNewer_ = OnOff(bExtractNewer); }
bool CGUnzipFiles::SpaceToUnderScore() const { return spaceToUnderScore_ == 1; }
void CGUnzipFiles::SetSpaceToUnderScore(bool bConvert) { spaceToUnderScore_ = OnOff(bConvert); }
bool CGUnzipFiles::PromptOverwrite() const { return promptOverwrite_ == 1; }
void CGUnzipFiles::SetPromptOverwrite(bool bPrompt) { promptOverwrite_ = OnOff(bPrompt); }
int32_t CGUnzipFiles::MessageLevel() const { return messageLevel_; }
// No range check happens here: a level such as 70000 is stored and only raises the overflow when
// Unzip narrows it.
void CGUnzipFiles::SetMessageLevel(int32_t iLevel) { messageLevel_ = iLevel; }
bool CGUnzipFiles::WriteToStdOut() const { return writeToStdOut_ == 1; }
void CGUnzipFiles::SetWriteToStdOut(bool bWrite) { writeToStdOut_ = OnOff(bWrite); }
bool CGUnzipFiles::TestZip() const { return testZip_ == 1; }
void CGUnzipFiles::SetTestZip(bool bTest) { testZip_ = OnOff(bTest); }
int32_t CGUnzipFiles::ExtractList() const { return extractList_; }
void CGUnzipFiles::SetExtractList(int32_t zExType) { extractList_ = zExType; }
bool CGUnzipFiles::ExtractOnlyNewer() const { return extractOnlyNewer_ == 1; }
void CGUnzipFiles::SetExtractOnlyNewer(bool bOnlyNewer) { extractOnlyNewer_ = OnOff(bOnlyNewer); }
bool CGUnzipFiles::DisplayComment() const { return displayComment_ == 1; }
void CGUnzipFiles::SetDisplayComment(bool bDisplay) { displayComment_ = OnOff(bDisplay); }
bool CGUnzipFiles::HonorDirectories() const { return honorDirectories_ == 1; }
void CGUnzipFiles::SetHonorDirectories(bool bHonor) { honorDirectories_ = OnOff(bHonor); }
bool CGUnzipFiles::OverWriteFiles() const { return overWriteFiles_ == 1; }
void CGUnzipFiles::SetOverWriteFiles(bool bOverWrite) { overWriteFiles_ = OnOff(bOverWrite); }
bool CGUnzipFiles::ConvertCRtoCRLF() const { return convertCRtoCRLF_ == 1; }
void CGUnzipFiles::SetConvertCRtoCRLF(bool bConvert) { convertCRtoCRLF_ = OnOff(bConvert); }
bool CGUnzipFiles::Verbose() const { return verbose_ == 1; }
void CGUnzipFiles::SetVerbose(bool bVerbose) { verbose_ = OnOff(bVerbose); }
bool CGUnzipFiles::CaseSensitive() const { return caseSensitive_ == 1; }
void CGUnzipFiles::SetCaseSensitive(bool bCaseSensitive) { caseSensitive_ = OnOff(bCaseSensitive); }
int32_t CGUnzipFiles::Privilege() const { return privilege_; }
void CGUnzipFiles::SetPrivilege(int32_t zPriv) { privilege_ = zPriv; }
std::wstring CGUnzipFiles::ZipFileName() const { return zipFileName_; }
void CGUnzipFiles::SetZipFileName(const std::wstring& sZipFileName) { zipFileName_ = sZipFileName; }
std::wstring CGUnzipFiles::ExtractDir() const { return extractDir_; }
void CGUnzipFiles::SetExtractDir(const std::wstring& sExtractDir) { extractDir_ = sExtractDir; }

int32_t CGUnzipFiles::Unzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir) {
    try {
        // An empty argument leaves its property as it is; a replacement stays after the call.
        if (!sZipFileName.empty()) zipFileName_ = sZipFileName;
        // Both replacements happen before the numbers are checked, so a call that then raises an
        // overflow still leaves the new archive path and folder in place.
        if (!sExtractDir.empty()) extractDir_ = sExtractDir;

        // Narrowed copies only: the properties keep their 32-bit values.
        const int16_t privilege = NarrowToInteger(privilege_);
        // Each of the three numbers is checked on its own; the first one out of range raises, and
        // RunUnzip is never reached.
        const int16_t extractList = NarrowToInteger(extractList_);
        const int16_t messageLevel = NarrowToInteger(messageLevel_);

        // Arguments follow RunUnzip's parameter order; the on/off fields go as their stored 1 or
        // 0, and the library's result is passed back unchanged.
        return CodeModule::RunUnzip(zipFileName_, extractDir_, extractNewer_, spaceToUnderScore_, promptOverwrite_,
                                    messageLevel, writeToStdOut_, testZip_, extractList, extractOnlyNewer_,
                                    displayComment_, honorDirectories_, overWriteFiles_, convertCRtoCRLF_, verbose_,
                                    caseSensitive_, privilege);
    } catch (...) {
        // Catches the overflow from narrowing and whatever RunUnzip raised, and raises it again
        // with this function's source name.
        rt::RaiseAgain(rt::CurrentExceptionAsError(), kUnzipSource);
    }
}

// Returned by value, so the text a caller holds stays as it was when a later extraction resets the
// shared message.
std::wstring CGUnzipFiles::GetLastMessage() const { return CodeModule::LastMessageText; }
