/*
 * Implements the windows of the forms run time: one registered window class whose procedure finds
 * the owning Surface through the window's user data and hands it each message through the virtual
 * HandleMessage. Form extends that handling for closing and for counting loaded forms. Surfaces
 * paint their picture and labels off screen, pass clicks and cursor requests to the topmost
 * visible label, and tick their timers from WM_TIMER.
 */
#include "forms.h"

#include <cmath>

#include "events.h"
#include "rt_error.h"
#include "timer.h"

namespace rt {
namespace {
// Forms whose windows exist: the program ends when the last one is unloaded.
int g_loadedForms = 0;
}  // namespace

void InitRunTime() {
    static bool done = false;
    if (done) return;
    done = true;
    OleInitialize(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Surface::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = Surface::ClassName();
    RegisterClassExW(&wc);
}

// ---- Picture ----

Picture::Picture(int resourceId) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10) /*RT_RCDATA*/);
    if (!res) return;
    DWORD size = SizeofResource(module, res);
    const void* data = LockResource(LoadResource(module, res));
    if (!data || size == 0) return;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!mem) return;
    // CreateStreamOnHGlobal needs memory from GlobalAlloc, so the resource bytes are copied into
    // such a block.
    memcpy(GlobalLock(mem), data, size);
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // With TRUE the stream frees the block when it is released; the block needs freeing here only
    // when no stream was made.
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
        GlobalFree(mem);
        return;
    }
    if (SUCCEEDED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                                 reinterpret_cast<void**>(&picture_)))) {
        OLE_XSIZE_HIMETRIC w = 0;
        OLE_YSIZE_HIMETRIC h = 0;
        picture_->get_Width(&w);
        picture_->get_Height(&h);
        HDC screen = GetDC(nullptr);
        // HIMETRIC units are hundredths of a millimetre, 2540 to the inch: a width of 25400 at 96
        // pixels per inch gives 960 pixels.
        size_.cx = MulDiv(w, GetDeviceCaps(screen, LOGPIXELSX), 2540);
        size_.cy = MulDiv(h, GetDeviceCaps(screen, LOGPIXELSY), 2540);
        ReleaseDC(nullptr, screen);
    }
    stream->Release();
}

Picture::~Picture() {
    if (picture_) picture_->Release();
}

void Picture::Draw(HDC dc, int x, int y) const {
    if (!picture_) return;
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture_->get_Width(&w);
    picture_->get_Height(&h);
    // The source rectangle starts at h with a height of -h because HIMETRIC runs upward; the
    // target is the pixel size found in the constructor, so the picture keeps that size.
    picture_->Render(dc, x, y, size_.cx, size_.cy, 0, h, w, -h, nullptr);
}

// ---- Label ----

void Label::SetCaption(const std::wstring& caption) {
    // An unchanged caption neither repaints nor raises Change.
    if (caption == caption_) return;
    caption_ = caption;
    if (host_) InvalidateRect(host_, &Bounds, TRUE);
    if (Change) Change();
}

void Label::Paint(HDC dc) {
    if (!Visible || caption_.empty()) return;
    if (!font_) {
        LOGFONTW lf{};
        // A negative height asks for the character height: 8.25 points at 96 pixels per inch gives
        // -11.
        lf.lfHeight = -static_cast<LONG>(std::lround(Font.points * GetDeviceCaps(dc, LOGPIXELSY) / 72.0));
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(lf.lfFaceName, Font.face.c_str(), LF_FACESIZE);
        font_.reset(CreateFontIndirectW(&lf));
    }
    HGDIOBJ old = SelectObject(dc, font_.get());
    SetBkMode(dc, Transparent ? TRANSPARENT : OPAQUE);
    SetTextColor(dc, ForeColor);
    UINT align = Align == Alignment::Right ? DT_RIGHT : Align == Alignment::Center ? DT_CENTER : DT_LEFT;
    RECT r = Bounds;
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, align | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

// ---- Surface ----

const wchar_t* Surface::ClassName() { return L"QOXFormSurface"; }

Surface::~Surface() {
    if (hwnd_) {
        // Cleared first, so that messages sent while the window is destroyed go to DefWindowProc
        // rather than to this object, whose derived part is already gone.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void Surface::AttachControls() {
    for (Label* l : labels_) l->host_ = hwnd_;
    for (Timer* t : timers_)
        if (t->Enabled()) t->Start();
}

void Surface::AddTimer(Timer& timer) { timers_.push_back(&timer); }

void Surface::RemoveTimer(Timer& timer) { std::erase(timers_, &timer); }

void Surface::SetPicture(int resourceId) {
    picture_ = std::make_unique<Picture>(resourceId);
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Surface::AddLabel(Label& label) {
    // The surface keeps only a pointer, so the label must stay alive as long as the surface uses
    // it; host_ stays null until the window exists.
    label.host_ = hwnd_;
    labels_.push_back(&label);
    if (hwnd_) InvalidateRect(hwnd_, &label.Bounds, TRUE);
}

Label* Surface::LabelAt(POINT client) const {
    // The label on top (added last) takes the click.
    for (auto it = labels_.rbegin(); it != labels_.rend(); ++it)
        if ((*it)->Visible && PtInRect(&(*it)->Bounds, client)) return *it;
    return nullptr;
}

LRESULT CALLBACK Surface::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The Surface arrives as lpCreateParams of WM_NCCREATE and is stored in the user data, which
    // also sets hwnd_ before CreateWindowExW returns; Form::Load checks hwnd_ rather than the
    // returned handle.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Surface*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Surface*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and after WM_NCDESTROY or the destructor, find no Surface here.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->HandleMessage(msg, wp, lp);
}

LRESULT Surface::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND: return 1;  // WM_PAINT draws everything, without flicker
        case WM_PAINT: OnPaint(); return 0;
        case WM_SETCURSOR:
            if (OnSetCursor(wp, lp)) return TRUE;
            break;
        case WM_LBUTTONDOWN: OnLButtonDown(lp); return 0;
        case WM_LBUTTONUP: OnLButtonUp(lp); return 0;
        case WM_TIMER:
            if (OnTimer(wp)) return 0;
            break;
        case WM_NCDESTROY: {
            HWND h = hwnd_;
            // Unlinking at the window's last message keeps labels from invalidating a handle that
            // is gone and makes a Form report itself as not loaded.
            SetWindowLongPtrW(h, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            for (Label* l : labels_) l->host_ = nullptr;
            return DefWindowProcW(h, msg, wp, lp);
        }
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void Surface::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    // Draw off screen first so that a label over the picture never flickers.
    HDC mem = CreateCompatibleDC(dc);
    // Sized to the client area; the bitmap and the brush are deleted when they leave scope, after
    // the bitmap has been selected out again below.
    GdiObject bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap.get());
    GdiObject brush(CreateSolidBrush(BackColor));
    FillRect(mem, &client, static_cast<HBRUSH>(brush.get()));
    if (picture_) picture_->Draw(mem, 0, 0);
    for (Label* l : labels_) l->Paint(mem);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
    EndPaint(hwnd_, &ps);
}

bool Surface::OnTimer(WPARAM id) {
    for (Timer* t : timers_) {
        if (t->Id() != id) continue;
        t->Tick();
        return true;
    }
    return false;
}

bool Surface::OnSetCursor(WPARAM, LPARAM lp) {
    // Outside the client area, false lets DefWindowProc set the border and caption cursors.
    if (LOWORD(lp) != HTCLIENT) return false;
    if (HCURSOR c = Screen::OverrideCursor()) {
        SetCursor(c);
        return true;
    }
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(hwnd_, &p);
    if (Label* l = LabelAt(p); l && l->MouseIcon) {
        SetCursor(l->MouseIcon);
        return true;
    }
    return false;
}

void Surface::OnLButtonDown(LPARAM lp) {
    // The coordinates go through short so that a point left of or above the client area stays
    // negative instead of becoming a large positive number.
    pressed_ = LabelAt(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
}

void Surface::OnLButtonUp(LPARAM lp) {
    Label* l = LabelAt(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
    Label* pressed = pressed_;
    // Cleared on every release, so a press on a label followed by a release elsewhere leaves no
    // click pending for later.
    pressed_ = nullptr;
    // A click is a press and a release on the same label.
    if (l && l == pressed && l->Click) RunUntrapped(l->Click);
}

// ---- PictureBox ----

void PictureBox::Create(HWND parent, int x, int y, int width, int height) {
    // Passing this as the creation parameter lets WndProc attach the window to the box;
    // AttachControls then gives its labels and enabled timers the new handle.
    CreateWindowExW(0, ClassName(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height,
                    parent, nullptr, GetModuleHandleW(nullptr), this);
    AttachControls();
}

// ---- Form ----

Form::~Form() {
    // The surface destroys the window without letting it reach this form.
    if (hwnd_) --g_loadedForms;
}

void Form::Load() {
    if (Loaded()) return;
    InitRunTime();
    DWORD style = style_.borderless ? WS_POPUP : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
    DWORD exStyle = style_.showInTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
    RECT r{0, 0, style_.client.cx, style_.client.cy};
    // Turns the wanted client size into the window size; with a caption, the window is larger than
    // style_.client by the border and the title bar.
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    int w = r.right - r.left, h = r.bottom - r.top;
    // The whole screen, not the work area: a taskbar does not move the window.
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    // For example, a 500-pixel-wide window on a 1920-pixel screen starts at x = 710.
    int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    CreateWindowExW(exStyle, ClassName(), style_.caption.c_str(), style | WS_CLIPCHILDREN, x, y, w, h, nullptr,
                    nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_) RaiseWin32(GetLastError());
    // Counted only once the window exists; WM_NCDESTROY or ~Form takes it off again.
    ++g_loadedForms;
    AttachControls();
    if (style_.iconResource) {
        HINSTANCE inst = GetModuleHandleW(nullptr);
        auto big = static_cast<HICON>(LoadImageW(inst, MAKEINTRESOURCEW(style_.iconResource), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        auto small = static_cast<HICON>(LoadImageW(inst, MAKEINTRESOURCEW(style_.iconResource), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
    // Child windows and Form_Load come after the window exists, so their code can use hwnd_.
    CreateControls();
    Form_Load();
}

void Form::Show() {
    Load();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
}

void Form::Hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

bool Form::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

void Form::SetVisible(bool visible) {
    if (visible) Show();
    else Hide();
}

void Form::Unload(int unloadMode) {
    if (!Loaded()) return;
    int cancel = 0;
    Form_QueryUnload(cancel, unloadMode);
    // Either handler can keep the form loaded by setting cancel to a non-zero value.
    if (cancel) return;
    Form_Unload(cancel);
    if (cancel) return;
    DestroyWindow(hwnd_);
    // DestroyWindow has already sent WM_NCDESTROY, which lowered the count, so zero here means
    // this was the last loaded form; the quit message ends RunMessageLoop.
    if (g_loadedForms == 0) PostQuitMessage(0);
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE: OnClose(); return 0;
        // Break rather than return, so that Surface still unlinks the window and its labels.
        case WM_NCDESTROY: --g_loadedForms; break;
    }
    return Surface::HandleMessage(msg, wp, lp);
}

void Form::OnClose() {
    // The close button, Alt+F4 or the system's close request: the form unloads.
    RunUntrapped([&] { Unload(kUnloadFromControlMenu); });
}

}  // namespace rt
