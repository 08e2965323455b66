// The main window's layout: its picture, its twelve labels over the drawn
// buttons of the six course rows, and the hidden command button.
#include "frmMain.h"

#include "resource_ids.h"

namespace {

// Tops of the six course rows, in pixels; rows 2 and 3 lie 88 pixels apart,
// the others 80, because the labels follow the buttons drawn in the picture.
constexpr int kRowTops[6] = {96, 176, 264, 344, 424, 504};
constexpr int kRowHeight = 25;
constexpr int kSessionLeft = 272, kSessionWidth = 121;
constexpr int kDocumentLeft = 408, kDocumentWidth = 97;
constexpr RECT kCommand1{552, 528, 552 + 113, 528 + 57};

}  // namespace

frmMain::frmMain(rt::Form* splash)
    : rt::Form(Style{L"Tarvinel", /*borderless=*/false, /*showInTaskbar=*/true, {kClientWidth, kClientHeight},
                     IDI_QOX}),
      splash_(splash) {
    SetPicture(IDR_MAIN_BACKGROUND);

    // The cursor is a shared resource of the program: the system keeps it.
    HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_POINT));
    rt::Label* const sessions[6] = {&lblS1, &lblS2, &lblS3, &lblS4, &lblS5, &lblS6};
    rt::Label* const documents[6] = {&lblPDF1, &lblPDF2, &lblPDF3, &lblPDF4, &lblPDF5, &lblPDF6};
    for (int row = 0; row < 6; ++row) {
        int top = kRowTops[row];
        sessions[row]->Bounds = RECT{kSessionLeft, top, kSessionLeft + kSessionWidth, top + kRowHeight};
        documents[row]->Bounds = RECT{kDocumentLeft, top, kDocumentLeft + kDocumentWidth, top + kRowHeight};
        for (rt::Label* label : {sessions[row], documents[row]}) {
            // No caption and a transparent background: the picture's button shows through.
            label->Transparent = true;
            label->MouseIcon = hand;
            AddLabel(*label);
        }
    }

    lblS1.Click = [this] { lblS1_Click(); };
    lblS2.Click = [this] { lblS2_Click(); };
    lblS3.Click = [this] { lblS3_Click(); };
    lblS4.Click = [this] { lblS4_Click(); };
    lblS5.Click = [this] { lblS5_Click(); };
    lblS6.Click = [this] { lblS6_Click(); };
    lblPDF1.Click = [this] { lblPDF1_Click(); };
    lblPDF2.Click = [this] { lblPDF2_Click(); };
    lblPDF3.Click = [this] { lblPDF3_Click(); };
    lblPDF4.Click = [this] { lblPDF4_Click(); };
    lblPDF5.Click = [this] { lblPDF5_Click(); };
    lblPDF6.Click = [this] { lblPDF6_Click(); };
}

frmMain::~frmMain() { Form_Terminate(); }

void frmMain::CreateControls() {
    // Command1 is never shown and handles nothing; it exists because the
    // window always had it. The window destroys it with itself.
    Command1 = CreateWindowExW(0, L"BUTTON", L"Command1", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, kCommand1.left,
                               kCommand1.top, kCommand1.right - kCommand1.left, kCommand1.bottom - kCommand1.top,
                               hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
}
