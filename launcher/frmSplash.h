// frmSplash: the start window. A borderless picture centred on the screen with
// one status line; its start timer lets it show for two ticks, walks the
// status line, loads the main window (which runs the session road) and ends
// the program.
#pragma once

#include <cstdint>
#include <functional>

#include "forms.h"
#include "timer.h"

class frmSplash : public rt::Form {
public:
    // loadMain loads the main window: its Load handler runs the whole session
    // road before it returns. endProgram ends the program.
    frmSplash(std::function<void(frmSplash&)> loadMain, std::function<void()> endProgram);

    // Walks the status line through its six captions, pumping window events.
    void Fill();

    rt::PictureBox Picture1;
    rt::Label lbl1;
    rt::Timer Timer1;
    int32_t SplashTicks = 0;

    static constexpr int kClientWidth = 450, kClientHeight = 320;

protected:
    void Form_Load() override;
    void CreateControls() override;
    void Timer1_Timer();

private:
    std::function<void(frmSplash&)> loadMain_;
    std::function<void()> endProgram_;
};
