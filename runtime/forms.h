// Windows of the forms run time: forms and picture boxes that draw a
// background picture and hold windowless labels, and the labels themselves.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win_handles.h"

namespace rt {

class Timer;

// Must run once on the user-interface thread before any window is made.
void InitRunTime();

// A picture kept as a JPEG resource (RCDATA) in the program, drawn unscaled.
class Picture {
public:
    Picture() = default;
    explicit Picture(int resourceId);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool Empty() const { return picture_ == nullptr; }
    SIZE Size() const { return size_; }
    void Draw(HDC dc, int x, int y) const;

private:
    IPicture* picture_ = nullptr;
    SIZE size_{0, 0};
};

struct FontSpec {
    std::wstring face;
    double points = 8.25;
};

// A windowless label: its container draws it and passes it the clicks.
class Label {
public:
    enum class Alignment { Left, Right, Center };

    RECT Bounds{};             // in pixels, in the container's client area
    Alignment Align = Alignment::Left;
    FontSpec Font{L"MS Sans Serif", 8.25};
    COLORREF ForeColor = RGB(0, 0, 0);
    bool Transparent = true;
    bool Visible = true;
    HCURSOR MouseIcon = nullptr;  // shown while the mouse is over the label
    std::function<void()> Click;
    std::function<void()> Change;  // raised whenever the caption changes

    const std::wstring& Caption() const { return caption_; }
    void SetCaption(const std::wstring& caption);

private:
    friend class Surface;
    void Paint(HDC dc);
    HWND host_ = nullptr;
    std::wstring caption_;
    GdiObject font_;
};

// A window that draws a background picture from its top-left corner and
// holds windowless labels.
class Surface {
public:
    Surface() = default;
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HWND hwnd() const { return hwnd_; }
    void SetPicture(int resourceId);
    const Picture* GetPicture() const { return picture_.get(); }
    void AddLabel(Label& label);
    // The label under a point of the client area, or null.
    Label* LabelAt(POINT client) const;
    // Timers belong to the window: they tick as its WM_TIMER messages.
    void AddTimer(Timer& timer);
    void RemoveTimer(Timer& timer);

    COLORREF BackColor = GetSysColor(COLOR_BTNFACE);

protected:
    friend void InitRunTime();
    // Points every label at this window once it exists, and starts the
    // timers that were enabled before it did.
    void AttachControls();
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void OnPaint();
    // A tick of one of its timers; false for an identifier that is not one.
    bool OnTimer(WPARAM id);
    bool OnSetCursor(WPARAM wp, LPARAM lp);
    void OnLButtonDown(LPARAM lp);
    void OnLButtonUp(LPARAM lp);
    static const wchar_t* ClassName();

    HWND hwnd_ = nullptr;
    std::unique_ptr<Picture> picture_;
    std::vector<Label*> labels_;
    std::vector<Timer*> timers_;
    Label* pressed_ = nullptr;
};

// A picture box: a child window with a picture, a background colour and labels.
class PictureBox : public Surface {
public:
    // Creates the child window; with autoSize it takes its picture's size.
    void Create(HWND parent, int x, int y, int width, int height);
};

// A form: a top-level window with a background picture and labels, loaded
// hidden, shown, hidden and unloaded by the program.
class Form : public Surface {
public:
    struct Style {
        std::wstring caption;
        bool borderless = false;         // no title bar, no border
        bool showInTaskbar = true;
        SIZE client{0, 0};               // client area in pixels
        int iconResource = 0;
    };

    explicit Form(Style style) : style_(std::move(style)) {}
    ~Form() override;

    bool Loaded() const { return hwnd_ != nullptr; }
    // Creates the window hidden, centred on the screen (the whole primary
    // screen, taskbar included, not the work area), and raises Load.
    void Load();
    void Show();
    void Hide();
    bool Visible() const;
    void SetVisible(bool visible);
    // Raises QueryUnload and Unload; unless one cancels, destroys the window.
    // When no form is left loaded, the program ends (its message loop quits).
    void Unload(int unloadMode = kUnloadFromCode);

    static constexpr int kUnloadFromControlMenu = 0;
    static constexpr int kUnloadFromCode = 1;

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {}
    virtual void Form_Unload(int& /*cancel*/) {}
    // Creates the form's own child windows; runs when the window exists.
    virtual void CreateControls() {}
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnClose();

    Style style_;
};

}  // namespace rt
