#include "frmSplash.h"

#include "events.h"
#include "resource_ids.h"
#include "rt_error.h"

namespace {

// Status texts only: no step of the program stands behind any of them.
const wchar_t* const kStatusCaptions[] = {
    L"Detecting CD....",          L"Loading Application....",     L"Initialising Forms....",
    L"Optimizing Databases....", L"Establishing Connection....", L"Applying Preferences....",
};

}  // namespace

frmSplash::frmSplash(std::function<void(frmSplash&)> loadMain, std::function<void()> endProgram)
    : rt::Form(Style{L"", /*borderless=*/true, /*showInTaskbar=*/false, {kClientWidth, kClientHeight}, IDI_QOX}),
      Timer1(*this, 200),
      loadMain_(std::move(loadMain)),
      endProgram_(std::move(endProgram)) {
    SetPicture(IDR_SPLASH_ART);
    // The status line: right-aligned black Arial on the logo strip.
    lbl1.Bounds = RECT{296, 40, 296 + 153, 40 + 17};
    lbl1.Align = rt::Label::Alignment::Right;
    lbl1.Font = {L"Arial", 8.25};
    lbl1.ForeColor = RGB(0, 0, 0);
    lbl1.Transparent = true;
    lbl1.SetCaption(L"Preparing....");
    Picture1.SetPicture(IDR_SPLASH_LOGO);
    Picture1.BackColor = GetSysColor(COLOR_WINDOW);
    Picture1.AddLabel(lbl1);
    Timer1.OnTimer = [this] { rt::RunUntrapped([this] { Timer1_Timer(); }); };
}

void frmSplash::CreateControls() {
    // The picture box sizes itself to its logo strip, so it reaches past the
    // window's right edge and is clipped there.
    SIZE logo = Picture1.GetPicture()->Size();
    Picture1.Create(hwnd(), 0, 256, logo.cx, logo.cy);
}

void frmSplash::Form_Load() {
    rt::Clipboard::Clear();
    Timer1.SetEnabled(true);
}

void frmSplash::Timer1_Timer() {
    SplashTicks += 10;
    if (SplashTicks <= 10) return;
    // Stopped before anything else, so that no further tick can arrive while
    // the session road runs inside this handler.
    Timer1.SetEnabled(false);
    Fill();
    loadMain_(*this);
    Unload();
    endProgram_();
}

void frmSplash::Fill() {
    rt::ResumeNext([] { rt::DoEvents(); });
    const size_t count = std::size(kStatusCaptions);
    for (size_t i = 0; i < count; ++i) {
        rt::ResumeNext([&] { lbl1.SetCaption(kStatusCaptions[i]); });
        rt::ResumeNext([] { rt::DoEvents(); });
        if (i + 1 < count) rt::ResumeNext([] { rt::DoEvents(); });
    }
}
