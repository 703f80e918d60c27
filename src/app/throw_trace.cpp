// Records the call stack at every throw, so an uncaught error is reported with
// the place it came from rather than the place it was caught. The program
// provides __cxa_throw itself, notes the stack and hands over to the C++
// runtime's own implementation.

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__) && defined(__GNUC__)

#include "core/utils/error_report.h"

#include <dlfcn.h>
#include <typeinfo>

namespace {

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

CxaThrow real_cxa_throw() {
    static CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

thread_local bool recording = false;

} // namespace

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
