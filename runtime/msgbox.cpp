/*
 * Shows a task-modal message box, titled by the given title or else by the application's title.
 */
#include "msgbox.h"

#include "app.h"

namespace rt {

int MsgBox(const std::wstring& prompt, UINT style, const std::optional<std::wstring>& title) {
    std::wstring caption = title ? *title : App::Title();
    return MessageBoxW(nullptr, prompt.c_str(), caption.c_str(), style | MB_TASKMODAL);
}

}  // namespace rt
