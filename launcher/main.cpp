// QOX: the course launcher. The splash window is the start object: there is no
// other entry routine and the program reads no command line.
#include <windows.h>

#include "app.h"
#include "events.h"
#include "forms.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "rt_error.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // unzip32.dll is found in the program's folder or the system's; the
    // current folder, which anyone may fill, is taken out of the search.
    SetDllDirectoryW(L"");
    rt::InitRunTime();
    // The main window stays loaded, hidden, until the program ends; the end
    // raises no close event of any window.
    static frmMain* mainWindow = nullptr;
    static frmSplash splash(
        [](frmSplash& s) {
            mainWindow = new frmMain(&s);
            mainWindow->Load();
        },
        [] { rt::App::End(mainWindow ? mainWindow->ExitCode() : 0); });
    rt::RunUntrapped([] {
        splash.Load();
        splash.Show();
    });
    return rt::RunMessageLoop();
}
