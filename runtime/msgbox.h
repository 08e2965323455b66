// Message boxes of the run time.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace rt {

// Shows a modal message box; without a title of its own it shows the
// application's title. Returns the button pressed (IDOK, IDYES, ...).
int MsgBox(const std::wstring& prompt, UINT style = MB_OK,
           const std::optional<std::wstring>& title = std::nullopt);

}  // namespace rt
