/*
 * Drives a Windows timer on its owner Surface's window, keyed by the Timer's own address. Changing
 * Interval or Enabled starts or kills the system timer only once the window exists, and the
 * destructor disables and unregisters it.
 */
#include "timer.h"

#include "forms.h"

namespace rt {

Timer::Timer(Surface& owner, UINT intervalMs) : owner_(owner), interval_(intervalMs) { owner_.AddTimer(*this); }

Timer::~Timer() {
    SetEnabled(false);
    owner_.RemoveTimer(*this);
}

void Timer::SetInterval(UINT ms) {
    interval_ = ms;
    if (enabled_) Start();
}

void Timer::SetEnabled(bool enabled) {
    // Setting the same value again does nothing, so re-enabling does not restart the count.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) Start();
    else if (owner_.hwnd()) KillTimer(owner_.hwnd(), Id());
}

void Timer::Start() {
    if (!owner_.hwnd()) return;
    // An interval of 0 stops the timer's events, as the run time's timer does.
    if (interval_ == 0) KillTimer(owner_.hwnd(), Id());
    else SetTimer(owner_.hwnd(), Id(), interval_, nullptr);
}

void Timer::Tick() {
    if (enabled_ && OnTimer) OnTimer();
}

}  // namespace rt
