// Records the call stack at every throw, so an uncaught error is reported with
// the place it came from rather than the place it was caught. The program
// provides __cxa_throw itself, notes the stack and hands over to the C++
// runtime's own implementation (found with dlsym on Linux; in the C++
// runtime's DLL on Windows, where the program's own throws reach this one
// because the linker prefers it to the DLL's import).

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GNUC__) && (defined(__GLIBC__) || defined(_WIN32))

#include "core/utils/error_report.h"

#include <exception>
#include <typeinfo>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

CxaThrow find_real_cxa_throw() {
#if defined(_WIN32)
    HMODULE runtime = GetModuleHandleW(L"libstdc++-6.dll");
    return runtime ? reinterpret_cast<CxaThrow>(
                         reinterpret_cast<void*>(GetProcAddress(runtime, "__cxa_throw")))
                   : nullptr;
#else
    return reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
#endif
}

CxaThrow real_cxa_throw() {
    static CxaThrow real = find_real_cxa_throw();
    if (!real)
        std::abort(); // no C++ runtime to throw with: nothing sensible is left
    return real;
}

thread_local bool recording = false;

} // namespace

// The C++ runtime's own name: this definition stands in for it.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type,
                                         void (*destructor)(void*)) {
    if (!recording) {
        recording = true;
        error_report::remember_throw_site();
        recording = false;
    }
    real_cxa_throw()(object, type, destructor);
    __builtin_unreachable();
}

#endif
