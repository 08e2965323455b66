// CodeModule: the binding to the UnZip library unzip32.dll.
#pragma once

#include <string>

namespace CodeModule {

// The download folder that the main window works out at start-up.
extern std::wstring DownloadFolder;

}  // namespace CodeModule
