// The run time's timer control: raises its Timer event on the user-interface
// thread every Interval milliseconds while it is enabled. A timer belongs to
// its form's window: its ticks arrive as that window's WM_TIMER messages, so
// they end when the window is destroyed.
#pragma once

#include <windows.h>

#include <functional>

namespace rt {

class Surface;

class Timer {
public:
    Timer(Surface& owner, UINT intervalMs = 0);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::function<void()> OnTimer;

    UINT Interval() const { return interval_; }
    void SetInterval(UINT ms);
    bool Enabled() const { return enabled_; }
    // Enabling a timer whose window does not exist yet starts it when the
    // window is created.
    void SetEnabled(bool enabled);

private:
    friend class Surface;
    // The identifier of its WM_TIMER messages: unique among its window's timers.
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
    // Starts the system timer when the timer is enabled and its window exists.
    void Start();
    void Tick();

    Surface& owner_;
    UINT interval_;
    bool enabled_ = false;
};

}  // namespace rt
