// The Flash-window search and termination, and the clean-up of all sessions.
#include "frmMain.h"

void frmMain::FindFlashWindow() {}
void frmMain::KillWindowProcess(const std::wstring&) {}
void frmMain::CleanSessions() {}
void frmMain::Form_QueryUnload(int&, int) { CleanSessions(); }
void frmMain::Form_Unload(int&) { CleanSessions(); }
void frmMain::Form_Terminate() { CleanSessions(); }
