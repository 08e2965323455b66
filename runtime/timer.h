// The run time's timer control: raises its Timer event on the user-interface
// thread every Interval milliseconds while it is enabled.
#pragma once

#include <windows.h>

#include <functional>

namespace rt {

class Timer {
public:
    explicit Timer(UINT intervalMs = 0) : interval_(intervalMs) {}
    ~Timer() { SetEnabled(false); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::function<void()> OnTimer;

    UINT Interval() const { return interval_; }
    void SetInterval(UINT ms);
    bool Enabled() const { return id_ != 0; }
    void SetEnabled(bool enabled);

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);
    UINT interval_;
    UINT_PTR id_ = 0;
};

}  // namespace rt
