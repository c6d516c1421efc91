// The program of the sanitizer build's probe (CMakeLists.txt): it formats
// numbers with std::to_chars and fills a std::map, as the analytics programs
// do, and uses its shared library, as they use libsdk.so. Run as built, it
// must get to main and end with status 0.
#include <charconv>
#include <cstdio>
#include <map>

int zuProbeFormat(char* out, unsigned int value);

int main()
{
    char text[32];
    std::map<unsigned int, int> lengths;
    lengths[12345u] = static_cast<int>(std::to_chars(text, text + 16, 12345u).ptr - text);
    const int library = zuProbeFormat(text, 678u);
    std::printf("%d %d\n", lengths[12345u], library);
    return lengths[12345u] == 5 && library == 3 ? 0 : 1;
}
