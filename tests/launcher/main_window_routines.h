// The main window's temporary-folder routines, for the tests of the launcher.
#pragma once

#include "frmMain.h"

namespace qox::launcher_test {

// The main window without its session road, for its routines alone.
class MainWindowRoutines : public frmMain {
public:
    using frmMain::GetTempFolder;
    using frmMain::IsUsableTempFolder;
    using frmMain::RequireUsableTempFolder;
    using frmMain::ShortPathName;
};

// Never released: releasing the main window cleans up all sessions in the real
// temporary folder, under the feet of tests that run beside this one.
inline MainWindowRoutines& Routines() {
    static auto* routines = new MainWindowRoutines;
    return *routines;
}

}  // namespace qox::launcher_test
