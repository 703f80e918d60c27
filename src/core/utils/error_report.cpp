/*
 * Turns an exception and a call stack into one block of text on standard output. install() routes
 * std::terminate to on_terminate(), which hands the current exception to report(). report()
 * prefers the addresses that remember_throw_site() saved for this thread and otherwise captures
 * the stack where it stands. Addresses stay raw until symbolize() names them, through glibc or the
 * Windows symbol library; on other systems the frame list is empty.
 */
#include "core/utils/error_report.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif
#if defined(__GLIBC__)
#include <execinfo.h>
#elif defined(_WIN32)
#include <windows.h>
// windows.h first: dbghelp.h needs its types.
#include <dbghelp.h>
#endif

namespace error_report {

namespace {

constexpr int MAX_FRAMES = 128;
thread_local void* throw_site[MAX_FRAMES];
// Number of valid entries in `throw_site`; 0 means that no throw site is waiting to be reported.
// Both are per thread, so a throw on one thread can't overwrite the stack of another.
thread_local int throw_site_depth = 0;

std::string demangle(const char* name) {
#if defined(__GNUC__)
    int status = 0;
    // The demangler returns a malloc'ed buffer, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    if (status == 0 && out)
        return out.get();
#endif
    // A name that doesn't demangle, such as "main", comes back unchanged.
    return name;
}

#if defined(__GLIBC__)
// "binary(mangled+0x12) [0x...]" -> "binary(demangled+0x12) [0x...]"
std::string demangle_frame(const char* frame) {
    std::string text(frame);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    // In "app(_Z3foov+0x12)", `open` is 3 and `plus` 11, so the 7 characters between them are
    // demangled and the result is "app(foo()+0x12)". A frame without a name, "app(+0x12)", has
    // `plus` right after `open` and is returned as it is.
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1)
        return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    return text.substr(0, open + 1) + demangle(mangled.c_str()) + text.substr(plus);
}
#endif

std::string exception_type_name() {
#if defined(__GNUC__)
    // Gives the type of the exception being handled, even one caught by `catch (...)`, so this has
    // to run inside a handler.
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        return demangle(type->name());
#endif
    return "unknown exception";
}

[[noreturn]] void on_terminate() {
    // std::terminate can also run with no exception at all, for example when a joinable
    // std::thread is destroyed; then just the stack is reported.
    if (std::exception_ptr error = std::current_exception())
        report(error);
    else {
        std::string text = "Traceback (most recent call first):\n";
        for (const auto& frame : current_stack(1))
            text += "  " + frame + "\n";
        text += "terminate called without an active exception\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        // std::_Exit need not flush stdio buffers, so the text could be lost without this.
        std::fflush(stdout);
    }
    std::_Exit(1);
}

} // namespace

void install() {
    std::set_terminate(on_terminate);
}

namespace {

#if defined(_WIN32)
// "module(name+0x12) [0x...]", as glibc writes a frame: the name from the
// program's exported symbols (or whatever debug information the system's
// symbol library reads), "module(+0x...)" without one.
std::string describe_frame(void* address) {
    // Set up once, when the first frame is described; later frames reuse the result.
    static const bool symbols_ready = [] {
        SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS);
        return SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }();
    const auto at = reinterpret_cast<DWORD64>(address);
    std::string module = "?";
    DWORD64 module_base = 0;
    HMODULE handle = nullptr;
    // Finds the module that contains the address. The reference count is left unchanged, so the
    // handle needs no FreeLibrary.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &handle)) {
        char path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(handle, path, MAX_PATH);
        module.assign(path, length);
        if (const auto slash = module.find_last_of("\\/"); slash != std::string::npos)
            module.erase(0, slash + 1);
        module_base = reinterpret_cast<DWORD64>(handle);
    }
    char offset[40];
    if (symbols_ready) {
        // SYMBOL_INFO ends in a name of variable length, so the buffer has 1024 extra bytes for
        // it, and MaxNameLen states that room.
        alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 1024] = {};
        auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol->MaxNameLen = 1024;
        DWORD64 displacement = 0;
        if (SymFromAddr(GetCurrentProcess(), at, &displacement, symbol)) {
            std::snprintf(offset, sizeof offset, "+0x%llx) [0x%llx]",
                          static_cast<unsigned long long>(displacement),
                          static_cast<unsigned long long>(at));
            return module + "(" + demangle(symbol->Name) + offset;
        }
    }
    // Without a symbol the offset counts from the module's base: address 0x140001234 in a module
    // loaded at 0x140000000 gives "+0x1234". For an unknown module the base is 0 and the offset is
    // the address itself.
    std::snprintf(offset, sizeof offset, "(+0x%llx) [0x%llx]",
                  static_cast<unsigned long long>(at - module_base),
                  static_cast<unsigned long long>(at));
    return module + offset;
}
#endif

std::vector<std::string> symbolize(void* const* addresses, int count, int skip) {
    std::vector<std::string> frames;
#if defined(__GLIBC__)
    char** symbols = backtrace_symbols(addresses, count);
    if (symbols) {
        for (int i = skip; i < count; ++i)
            frames.push_back(demangle_frame(symbols[i]));
        // The strings live in the same block as the pointer array, so one free releases them all.
        std::free(symbols);
    }
#elif defined(_WIN32)
    for (int i = skip; i < count; ++i)
        frames.push_back(describe_frame(addresses[i]));
#else
    (void)addresses;
    (void)count;
    (void)skip;
#endif
    return frames;
}

} // namespace

std::vector<std::string> current_stack(int skip) {
#if defined(__GLIBC__)
    void* addresses[MAX_FRAMES];
    const int count = backtrace(addresses, MAX_FRAMES);
    // The extra 1 drops the frame of current_stack() itself, so `skip` 0 starts at its caller.
    return symbolize(addresses, count, skip + 1);
#elif defined(_WIN32)
    void* addresses[MAX_FRAMES];
    const int count = CaptureStackBackTrace(0, MAX_FRAMES, addresses, nullptr);
    return symbolize(addresses, count, skip + 1);
#else
    (void)skip;
    return {};
#endif
}

void remember_throw_site() {
#if defined(__GLIBC__)
    throw_site_depth = backtrace(throw_site, MAX_FRAMES);
#elif defined(_WIN32)
    throw_site_depth = CaptureStackBackTrace(0, MAX_FRAMES, throw_site, nullptr);
#endif
}

std::string describe(const std::exception_ptr& error) {
    try {
        // Rethrowing makes the error the current exception again, which exception_type_name()
        // relies on, and lets the handlers separate errors that have a what() text. `error` must
        // not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exception_type_name() + ": " + e.what();
    } catch (...) {
        return exception_type_name();
    }
}

void report(const std::exception_ptr& error) {
    // Frames 0 and 1 of a recorded throw site are the recorder and the throw hook.
    const std::vector<std::string> frames =
        throw_site_depth > 0 ? symbolize(throw_site, throw_site_depth, 2) : current_stack(1);
    std::string text = "Traceback (most recent call first):\n";
    for (const auto& frame : frames)
        text += "  " + frame + "\n";
    text += describe(error) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // Forgets the recorded site, so a later error without one of its own isn't printed with this
    // stack.
    throw_site_depth = 0;
}

} // namespace error_report
