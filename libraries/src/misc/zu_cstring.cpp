#include "zu_cstring.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

int zu_stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

char* zu_strlwr(char* text)
{
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* zu_strupr(char* text)
{
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* zu_strcpy(char* destination, size_t size, const char* source)
{
    if (size == 0)
        return destination;  // no room even for the NUL
    strncpy(destination, source, size);
    destination[size - 1] = '\0';
    return destination;
}

char* zu_strdup(const char* text) { return strdup(text); }

int zu_vscprintf(const char* format, va_list args)
{
    // A va_list may be walked only once: work on a copy.
    va_list copy;
    va_copy(copy, args);
    char one[1];
    const int n = vsnprintf(one, sizeof(one), format, copy);
    va_end(copy);
    return n;
}

int64_t zu_atoi64(const char* text) { return strtoll(text, nullptr, 10); }

uint32_t zu_tickcount_of(const struct timespec& reading)
{
    // Unsigned throughout: the product wraps instead of overflowing a signed
    // 32-bit time_t on the camera.
    return static_cast<uint32_t>(reading.tv_sec) * 1000u + static_cast<uint32_t>(reading.tv_nsec / 1000000);
}

uint32_t zu_tickcount()
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return zu_tickcount_of(now);
}

pthread_t zu_get_threadid() { return pthread_self(); }
