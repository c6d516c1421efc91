// The shared library of the sanitizer build's probe (CMakeLists.txt): like
// libsdk.so it formats numbers with std::to_chars, so that it has its own
// copy of libstdc++'s inline table for that.
#include <charconv>

__attribute__((visibility("default"))) int zuProbeFormat(char* out, unsigned int value)
{
    return static_cast<int>(std::to_chars(out, out + 16, value).ptr - out);
}
