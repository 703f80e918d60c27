#pragma once
// The reporter of uncaught errors: writes the call stack, then the error's type
// and message, to standard output in one piece. Nothing else (no dialog, no log).

#include <exception>
#include <string>
#include <vector>

namespace error_report {

// Installs the terminate handler: an error nobody caught is reported and the
// process ends with status 1.
void install();

// Reports `error` (normally std::current_exception() inside a catch block).
void report(const std::exception_ptr& error);

// The demangled frames of the current call stack, innermost first.
std::vector<std::string> current_stack(int skip = 0);

// Records the raw stack where the last exception of this thread was thrown
// (cheap: symbols are looked up only when a report is written); report()
// prints it instead of the catch site's stack when present.
void remember_throw_site();

// The full text report() writes for `error` (without the stack).
std::string describe(const std::exception_ptr& error);

} // namespace error_report
