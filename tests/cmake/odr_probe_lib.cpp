// The shared library of the sanitizer build's probe (CMakeLists.txt): like
// libsdk.so it formats numbers with std::to_chars and fills a std::map, so
// that it has its own copies of libstdc++'s inline variables for them (the
// digits table, std::piecewise_construct).
#include <charconv>
#include <map>

__attribute__((visibility("default"))) int zuProbeFormat(char* out, unsigned int value)
{
    std::map<unsigned int, int> lengths;
    lengths[value] = static_cast<int>(std::to_chars(out, out + 16, value).ptr - out);
    return lengths[value];
}
