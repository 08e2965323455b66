/*
 * Maps run-time error numbers to their descriptions and raises them as RuntimeError exceptions: an
 * empty source becomes the application's title, and an empty description becomes the run time's
 * own text. RaiseWin32 folds many Windows error codes into a handful of run-time numbers.
 * CurrentExceptionAsError must run inside a catch handler, because its bare throw rethrows the
 * exception being handled. Err is one ErrObject shared by the whole program, and FatalRunTimeError
 * reports an error in a message box before ending the program.
 */
#include "rt_error.h"

#include "app.h"
#include "msgbox.h"

namespace rt {

std::wstring ErrorDescription(int32_t number) {
    switch (number) {
        case 5: return L"Invalid procedure call or argument";
        case 6: return L"Overflow";
        case 7: return L"Out of memory";
        case 48: return L"Error in loading DLL";
        case 49: return L"Bad DLL calling convention";
        case 51: return L"Internal error";
        case 52: return L"Bad file name or number";
        case 53: return L"File not found";
        case 57: return L"Device I/O error";
        case 58: return L"File already exists";
        case 61: return L"Disk full";
        case 70: return L"Permission denied";
        case 71: return L"Disk not ready";
        case 75: return L"Path/File access error";
        case 76: return L"Path not found";
        case 429: return L"ActiveX component can't create object";
        case 453: return L"Specified DLL function not found";
        default: return L"Application-defined or object-defined error";
    }
}

void Raise(int32_t number, const std::wstring& source, const std::wstring& description) {
    throw RuntimeError(number, source.empty() ? App::Title() : source,
                       description.empty() ? ErrorDescription(number) : description);
}

void RaiseAgain(const RuntimeError& error, const std::wstring& source) {
    throw RuntimeError(error.number(), source, error.description());
}

// Raise never returns, so no case falls through to the next. For example, ERROR_SHARING_VIOLATION
// becomes 70 and any unlisted code becomes 75.
void RaiseWin32(DWORD lastError, const std::wstring& source) {
    switch (lastError) {
        case ERROR_FILE_NOT_FOUND: Raise(kErrFileNotFound, source);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE: Raise(kErrPathNotFound, source);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_DIR_NOT_EMPTY:
        case ERROR_WRITE_PROTECT: Raise(kErrPermissionDenied, source);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: Raise(kErrFileAlreadyExists, source);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: Raise(kErrDiskFull, source);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: Raise(kErrOutOfMemory, source);
        default: Raise(kErrPathFileAccess, source);
    }
}

// A bad_alloc becomes error 7 and any other foreign exception becomes error 51, both under the
// application's title.
RuntimeError CurrentExceptionAsError() {
    try {
        throw;
    } catch (const RuntimeError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return RuntimeError(kErrOutOfMemory, App::Title(), ErrorDescription(kErrOutOfMemory));
    } catch (...) {
        return RuntimeError(kErrInternal, App::Title(), ErrorDescription(kErrInternal));
    }
}

// A function-local static, created on the first call and the same object for every trap
// afterwards.
ErrObject& Err() {
    static ErrObject err;
    return err;
}

void FatalRunTimeError(const RuntimeError& error) {
    MsgBox(L"Run-time error '" + std::to_wstring(error.number()) + L"':\r\n\r\n" + error.description(),
           MB_OK | MB_ICONERROR);
    App::EndWithError();
}

}  // namespace rt
