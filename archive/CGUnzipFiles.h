// CGUnzipFiles: the extraction object through which the launcher extracts one
// ZIP archive into a folder. It holds the fifteen extraction options, the
// archive path and the target folder, hands them in one call to RunUnzip, and
// lets its caller read what the UnZip library printed.
#pragma once

#include <cstdint>
#include <string>

class CGUnzipFiles {
public:
    CGUnzipFiles() = default;

    bool ExtractNewer() const;
    void SetExtractNewer(bool bExtractNewer);
    bool SpaceToUnderScore() const;
    void SetSpaceToUnderScore(bool bConvert);
    bool PromptOverwrite() const;
    void SetPromptOverwrite(bool bPrompt);
    int32_t MessageLevel() const;
    void SetMessageLevel(int32_t iLevel);
    bool WriteToStdOut() const;
    void SetWriteToStdOut(bool bWrite);
    bool TestZip() const;
    void SetTestZip(bool bTest);
    int32_t ExtractList() const;
    void SetExtractList(int32_t zExType);
    bool ExtractOnlyNewer() const;
    void SetExtractOnlyNewer(bool bOnlyNewer);
    bool DisplayComment() const;
    void SetDisplayComment(bool bDisplay);
    bool HonorDirectories() const;
    void SetHonorDirectories(bool bHonor);
    bool OverWriteFiles() const;
    void SetOverWriteFiles(bool bOverWrite);
    bool ConvertCRtoCRLF() const;
    void SetConvertCRtoCRLF(bool bConvert);
    bool Verbose() const;
    void SetVerbose(bool bVerbose);
    bool CaseSensitive() const;
    void SetCaseSensitive(bool bCaseSensitive);
    int32_t Privilege() const;
    void SetPrivilege(int32_t zPriv);
    std::wstring ZipFileName() const;
    void SetZipFileName(const std::wstring& sZipFileName);
    std::wstring ExtractDir() const;
    void SetExtractDir(const std::wstring& sExtractDir);

    // Extracts the archive; a non-empty argument first replaces its property.
    // Returns the UnZip library's result (0 when all went well); raises the
    // errors of the extraction again under the source "CGUnZipFiles::Unzip".
    int32_t Unzip(const std::wstring& sZipFileName, const std::wstring& sExtractDir);
    // What the library printed during the latest extraction, through any object.
    std::wstring GetLastMessage() const;

private:
    int16_t extractNewer_ = 0;
    int16_t spaceToUnderScore_ = 0;
    int16_t promptOverwrite_ = 0;
    int32_t messageLevel_ = 2;
    int16_t writeToStdOut_ = 0;
    int16_t testZip_ = 0;
    int32_t extractList_ = 0;
    int16_t extractOnlyNewer_ = 0;
    int16_t displayComment_ = 0;
    int16_t honorDirectories_ = 1;
    int16_t overWriteFiles_ = 1;
    int16_t convertCRtoCRLF_ = 0;
    int16_t verbose_ = 0;
    int16_t caseSensitive_ = 1;
    int32_t privilege_ = 0;
    std::wstring zipFileName_;
    std::wstring extractDir_;
};
