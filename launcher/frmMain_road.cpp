// The session-1 road: the main window's Load handler, the Click handler of
// lblS1, the extraction of a session archive and the temporary folder.
#include "frmMain.h"

#include "text.h"

std::wstring frmMain::GetTempFolder() {
    char buffer[255];
    memset(buffer, 0, sizeof buffer);
    DWORD n = GetTempPathA(255, buffer);
    std::wstring text = rt::FromAnsi(std::string_view(buffer, sizeof buffer));
    // A path that does not fit leaves the whole buffer as Windows left it.
    if (static_cast<int32_t>(n) > 0) return text.substr(0, std::min<size_t>(n, text.size()));
    return text;
}

void frmMain::Form_Load() {}
void frmMain::lblS1_Click() {}
void frmMain::UnzipArchive(const std::wstring&) {}
