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
#endif

namespace error_report {

namespace {

constexpr int MAX_FRAMES = 128;
thread_local void* throw_site[MAX_FRAMES];
thread_local int throw_site_depth = 0;

std::string demangle(const char* name) {
#if defined(__GNUC__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    if (status == 0 && out)
        return out.get();
#endif
    return name;
}

#if defined(__GLIBC__)
// "binary(mangled+0x12) [0x...]" -> "binary(demangled+0x12) [0x...]"
std::string demangle_frame(const char* frame) {
    std::string text(frame);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1)
        return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    return text.substr(0, open + 1) + demangle(mangled.c_str()) + text.substr(plus);
}
#endif

std::string exception_type_name() {
#if defined(__GNUC__)
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        return demangle(type->name());
#endif
    return "unknown exception";
}

[[noreturn]] void on_terminate() {
    if (std::exception_ptr error = std::current_exception())
        report(error);
    else {
        std::string text = "Traceback (most recent call first):\n";
        for (const auto& frame : current_stack(1))
            text += "  " + frame + "\n";
        text += "terminate called without an active exception\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    std::_Exit(1);
}

} // namespace

void install() {
    std::set_terminate(on_terminate);
}

namespace {

std::vector<std::string> symbolize(void* const* addresses, int count, int skip) {
    std::vector<std::string> frames;
#if defined(__GLIBC__)
    char** symbols = backtrace_symbols(addresses, count);
    if (symbols) {
        for (int i = skip; i < count; ++i)
            frames.push_back(demangle_frame(symbols[i]));
        std::free(symbols);
    }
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
    return symbolize(addresses, count, skip + 1);
#else
    (void)skip;
    return {};
#endif
}

void remember_throw_site() {
#if defined(__GLIBC__)
    throw_site_depth = backtrace(throw_site, MAX_FRAMES);
#endif
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exception_type_name() + ": " + e.what();
    } catch (...) {
        return exception_type_name();
    }
}

void report(std::exception_ptr error) {
    // Frames 0 and 1 of a recorded throw site are the recorder and the throw hook.
    const std::vector<std::string> frames =
        throw_site_depth > 0 ? symbolize(throw_site, throw_site_depth, 2) : current_stack(1);
    std::string text = "Traceback (most recent call first):\n";
    for (const auto& frame : frames)
        text += "  " + frame + "\n";
    text += describe(error) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    throw_site_depth = 0;
}

} // namespace error_report
