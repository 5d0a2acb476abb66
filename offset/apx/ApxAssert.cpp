/*
 * Turns a failed check into an exception whose message joins the check text, the module and the
 * caller's line.
 */
#include "offset/apx/ApxAssert.h"

namespace apx {

// The base is initialised first, so the message is built before both strings are moved.
ApxAssertionError::ApxAssertionError(std::string check, std::string module, int line)
    : std::runtime_error("Assertion failed: " + check + " (" + module + ", line " + std::to_string(line) +
                         ")"),
      m_check(std::move(check)), m_module(std::move(module)), m_line(line) {}

void apxAssert(bool ok, const char* check, const char* module, ApxSourceLocation where) {
    if (!ok)
        throw ApxAssertionError(check, module, static_cast<int>(where.line()));
}

} // namespace apx
