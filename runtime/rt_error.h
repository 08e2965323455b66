// Run-time errors: numbered errors with a source and a description, raised as
// C++ exceptions; error traps that resume with the next statement; the run
// time's current error (Err); and the run time's own error message that ends
// the program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string>

namespace rt {

// The run time's numbered errors that this program raises.
enum ErrorNumber : int32_t {
    kErrInvalidProcedureCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrBadDllCallingConvention = 49,
    kErrInternal = 51,
    kErrFileNotFound = 53,
    kErrFileAlreadyExists = 58,
    kErrDiskFull = 61,
    kErrPermissionDenied = 70,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
    kErrCantCreateObject = 429,
    kErrDllEntryPointNotFound = 453,
    kErrDllNotFound = 48,
};

// The run time's description for one of its own error numbers ("Application-
// defined or object-defined error" for any other).
std::wstring ErrorDescription(int32_t number);

class RuntimeError : public std::exception {
public:
    RuntimeError(int32_t number, std::wstring source, std::wstring description)
        : number_(number), source_(std::move(source)), description_(std::move(description)) {}
    int32_t number() const { return number_; }
    const std::wstring& source() const { return source_; }
    const std::wstring& description() const { return description_; }
    const char* what() const noexcept override { return "run-time error"; }

private:
    int32_t number_;
    std::wstring source_;
    std::wstring description_;
};

// Raises a run-time error; an empty description takes the run time's own text.
[[noreturn]] void Raise(int32_t number, const std::wstring& source = L"",
                        const std::wstring& description = L"");
// Raises again the same number and description under another source.
[[noreturn]] void RaiseAgain(const RuntimeError& error, const std::wstring& source);
// Raises the run-time error that stands for a failed Windows call.
[[noreturn]] void RaiseWin32(DWORD lastError, const std::wstring& source = L"");

// Any exception that reached a trap, as the run-time error it stands for.
RuntimeError CurrentExceptionAsError();

// The run time's current error: what the last trapped error left.
struct ErrObject {
    int32_t Number = 0;
    std::wstring Source;
    std::wstring Description;
    void Clear() { *this = ErrObject{}; }
    void Set(const RuntimeError& e) {
        Number = e.number();
        Source = e.source();
        Description = e.description();
    }
};
ErrObject& Err();

// A statement under a trap that resumes with the next statement: a run-time
// error is recorded as the current error and skipped.
template <class Step>
void ResumeNext(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        Err().Set(CurrentExceptionAsError());
    }
}

// The condition of a conditional block under the same trap: when evaluating it
// raises an error, the next statement is the first one inside the block, so
// the block runs as if the condition held.
template <class Condition>
bool ResumeNextCondition(Condition&& condition) noexcept {
    try {
        return static_cast<bool>(condition());
    } catch (...) {
        Err().Set(CurrentExceptionAsError());
        return true;
    }
}

// The run time's error message for an error that no trap caught: a message box
// under the application's title, then the end of the program.
[[noreturn]] void FatalRunTimeError(const RuntimeError& error);

// Runs a handler that sets no trap; an error that leaves it ends the program
// with the run time's error message.
template <class Handler>
void RunUntrapped(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        FatalRunTimeError(CurrentExceptionAsError());
    }
}

}  // namespace rt
