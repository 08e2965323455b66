// The main window's layout: its picture, its labels and the hidden button.
#include "frmMain.h"

#include "resource_ids.h"

frmMain::frmMain(rt::Form* splash)
    : rt::Form(Style{L"Tarvinel", /*borderless=*/false, /*showInTaskbar=*/true, {kClientWidth, kClientHeight},
                     IDI_QOX}),
      splash_(splash) {
    SetPicture(IDR_MAIN_BACKGROUND);
}

frmMain::~frmMain() { Form_Terminate(); }

void frmMain::CreateControls() {}
