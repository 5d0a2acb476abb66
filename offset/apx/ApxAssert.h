#pragma once
// Internal checks of the approximation library. A failed check never aborts: it throws
// ApxAssertionError, which the library's entry points catch and turn into a failed run.
#include <source_location>
#include <stdexcept>
#include <string>

namespace apx {

#if defined(__cpp_lib_source_location)
using ApxSourceLocation = std::source_location;
#else
// Standard libraries a compiler cannot drive (clang 14 over libstdc++ 12, the sanitizer and fuzz
// builds) lack it: the compiler's builtins give the caller's line and file as it would.
struct ApxSourceLocation {
    static constexpr ApxSourceLocation current(unsigned line = __builtin_LINE(),
                                               const char* file = __builtin_FILE()) noexcept {
        return {line, file};
    }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr const char* file_name() const noexcept { return m_file; }
    unsigned m_line = 0;
    const char* m_file = "";
};
#endif

class ApxAssertionError : public std::runtime_error {
public:
    ApxAssertionError(std::string check, std::string module, int line);

    const std::string& check() const { return m_check; }
    const std::string& module() const { return m_module; }
    int line() const { return m_line; }

private:
    std::string m_check;
    std::string m_module;
    int m_line;
};

// Throws ApxAssertionError naming the check text, the library module and the source line when ok is
// false. The check text is the condition as written, so a report names exactly what broke.
// The module name under which the Voronoi wrapper classes (VEdge, VNode, VSite) report failed checks.
inline constexpr const char* kVoronoiWrapperModule = "vroniwrapper";

void apxAssert(bool ok, const char* check, const char* module,
               ApxSourceLocation where = ApxSourceLocation::current());

} // namespace apx
