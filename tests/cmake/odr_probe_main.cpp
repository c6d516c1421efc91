// The program of the sanitizer build's probe (CMakeLists.txt): it formats
// numbers with std::to_chars, as the analytics programs do, and with its
// shared library, as they do through libsdk.so. Run as built, it must get to
// main and end with status 0.
#include <charconv>
#include <cstdio>

int zuProbeFormat(char* out, unsigned int value);

int main()
{
    char text[32];
    const int own = static_cast<int>(std::to_chars(text, text + 16, 12345u).ptr - text);
    const int library = zuProbeFormat(text, 678u);
    std::printf("%d %d\n", own, library);
    return own == 5 && library == 3 ? 0 : 1;
}
