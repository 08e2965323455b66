// Placeholder bodies until the extraction object is built.
#include "CGUnzipFiles.h"

bool CGUnzipFiles::ExtractNewer() const { return false; }
void CGUnzipFiles::SetExtractNewer(bool /*bExtractNewer*/) {  }
bool CGUnzipFiles::SpaceToUnderScore() const { return false; }
void CGUnzipFiles::SetSpaceToUnderScore(bool /*bConvert*/) {  }
bool CGUnzipFiles::PromptOverwrite() const { return false; }
void CGUnzipFiles::SetPromptOverwrite(bool /*bPrompt*/) {  }
int32_t CGUnzipFiles::MessageLevel() const { return 0; }
void CGUnzipFiles::SetMessageLevel(int32_t /*iLevel*/) {  }
bool CGUnzipFiles::WriteToStdOut() const { return false; }
void CGUnzipFiles::SetWriteToStdOut(bool /*bWrite*/) {  }
bool CGUnzipFiles::TestZip() const { return false; }
void CGUnzipFiles::SetTestZip(bool /*bTest*/) {  }
int32_t CGUnzipFiles::ExtractList() const { return 0; }
void CGUnzipFiles::SetExtractList(int32_t /*zExType*/) {  }
bool CGUnzipFiles::ExtractOnlyNewer() const { return false; }
void CGUnzipFiles::SetExtractOnlyNewer(bool /*bOnlyNewer*/) {  }
bool CGUnzipFiles::DisplayComment() const { return false; }
void CGUnzipFiles::SetDisplayComment(bool /*bDisplay*/) {  }
bool CGUnzipFiles::HonorDirectories() const { return false; }
void CGUnzipFiles::SetHonorDirectories(bool /*bHonor*/) {  }
bool CGUnzipFiles::OverWriteFiles() const { return false; }
void CGUnzipFiles::SetOverWriteFiles(bool /*bOverWrite*/) {  }
bool CGUnzipFiles::ConvertCRtoCRLF() const { return false; }
void CGUnzipFiles::SetConvertCRtoCRLF(bool /*bConvert*/) {  }
bool CGUnzipFiles::Verbose() const { return false; }
void CGUnzipFiles::SetVerbose(bool /*bVerbose*/) {  }
bool CGUnzipFiles::CaseSensitive() const { return false; }
void CGUnzipFiles::SetCaseSensitive(bool /*bCaseSensitive*/) {  }
int32_t CGUnzipFiles::Privilege() const { return 0; }
void CGUnzipFiles::SetPrivilege(int32_t /*zPriv*/) {  }
std::wstring CGUnzipFiles::ZipFileName() const { return {}; }
void CGUnzipFiles::SetZipFileName(const std::wstring& /*sZipFileName*/) {  }
std::wstring CGUnzipFiles::ExtractDir() const { return {}; }
void CGUnzipFiles::SetExtractDir(const std::wstring& /*sExtractDir*/) {  }
int32_t CGUnzipFiles::Unzip(const std::wstring& /*sZipFileName*/, const std::wstring& /*sExtractDir*/) { return 0; }
std::wstring CGUnzipFiles::GetLastMessage() const { return {}; }
