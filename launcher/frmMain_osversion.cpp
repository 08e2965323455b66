// The naming of the Windows version and the download folder.
#include "frmMain.h"

std::wstring frmMain::GetOSVersion() { return L""; }
void frmMain::GetDownloadFolder() {}
