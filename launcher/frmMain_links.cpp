// The course menu's links: sessions 2 to 6, the six documents, and the
// shell-open routine.
#include "frmMain.h"

void frmMain::lblS2_Click() {}
void frmMain::lblS3_Click() {}
void frmMain::lblS4_Click() {}
void frmMain::lblS5_Click() {}
void frmMain::lblS6_Click() {}
void frmMain::LaunchSession1() {}
void frmMain::lblPDF1_Click() {}
void frmMain::lblPDF2_Click() {}
void frmMain::lblPDF3_Click() {}
void frmMain::lblPDF4_Click() {}
void frmMain::lblPDF5_Click() {}
void frmMain::lblPDF6_Click() {}
void frmMain::RunPDF(std::wstring&) {}
bool frmMain::ShellEx(const std::wstring& sFile, int32_t eShowCmd, const std::wstring& sParameters,
                      const std::wstring& sDefaultDir) {
    std::wstring operation = L"open";
    int32_t owner = 0;
    return ShellEx(sFile, eShowCmd, sParameters, sDefaultDir, operation, owner);
}
bool frmMain::ShellEx(const std::wstring&, int32_t, const std::wstring&, const std::wstring&, std::wstring&,
                      int32_t&) {
    return false;
}
