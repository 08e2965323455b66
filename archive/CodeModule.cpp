#include "CodeModule.h"

namespace CodeModule {

std::wstring DownloadFolder;

}  // namespace CodeModule
