// The window search of modGen.
#include "modGen.h"

namespace modGen {

std::wstring FoundTitle;

int32_t SearchWindows(std::vector<HWND>& lWindows, HWND, const std::wstring&, const std::wstring&,
                      const std::optional<std::wstring>&) {
    lWindows.assign(1, nullptr);
    return 0;
}

}  // namespace modGen
