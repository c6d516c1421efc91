// The text image files of zu_image.h.
#include <sys/stat.h>

#include <cstdio>

#include "zu_image.h"
#include "zu_image_rows.h"

using zu_image_detail::hasData;

namespace {

// Reads the next whitespace-separated decimal number (optional sign). The
// value saturates at +/-2^40, which is enough for every field and keeps the
// arithmetic defined. False at the end of the file or on a non-number.
bool readNumber(std::FILE* f, int64_t* out)
{
    // Skips spaces, tabs, newlines, carriage returns, vertical tabs and form feeds before the
    // optional sign, so numbers may be split across lines or sit right after the magic letter.
    int ch = std::fgetc(f);
    while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')
        ch = std::fgetc(f);
    bool negative = false;
    if (ch == '-' || ch == '+') {
        negative = ch == '-';
        ch = std::fgetc(f);
    }
    if (ch < '0' || ch > '9')
        return false;
    // Digits stop adding to v once it reaches 2^40, but the loop still reads the rest of them.
    // Because v was below the cap before the multiply, v * 10 + 9 stays far under the int64 limit,
    // and the next read starts after the whole number.
    const int64_t cap = INT64_C(1) << 40;
    int64_t v = 0;
    while (ch >= '0' && ch <= '9') {
        if (v < cap)
            v = v * 10 + (ch - '0');
        ch = std::fgetc(f);
    }
    // The character that ended the number goes back on the stream, so the next call sees it as a
    // separator; at end of file nothing is pushed back.
    if (ch != EOF)
        std::ungetc(ch, f);
    if (v > cap)
        v = cap;
    *out = negative ? -v : v;
    return true;
}

// Keeps only the low eight bits, so sample values are not range-checked: 300 becomes 44 and -1
// becomes 255.
uint8_t lowByte(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFFu); }

bool readImageFile(std::FILE* f, zu_image* out)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0)
        return false;
    const uint64_t fileBytes = static_cast<uint64_t>(st.st_size);
    // Only the letter is read here. The digit after it is the first number, so "P2" gives kind 2
    // (one grey value per pixel) and "P3" gives kind 3 (three values per pixel).
    if (std::fgetc(f) != 'P')
        return false;
    int64_t kind = 0, width = 0, height = 0, maxValue = 0;
    if (!readNumber(f, &kind) || !readNumber(f, &width) || !readNumber(f, &height) || !readNumber(f, &maxValue))
        return false;
    if (maxValue != 255 || (kind != 2 && kind != 3))
        return false;
    if (width < 0 || height < 0 || width > UINT32_MAX || height > UINT32_MAX)
        return false;
    const uint32_t channels = kind == 2 ? 1 : 4;
    const uint64_t valuesPerPixel = kind == 2 ? 1 : 3;
    // Every value takes at least one digit and one separator: a header that
    // promises more values than the file can hold is refused before allocating.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // pixels is checked against fileBytes first, so the multiply by 3 cannot overflow. Example: a
    // 1000 x 1000 P3 header needs 3,000,000 values and is refused unless the file holds about
    // 6,000,000 bytes.
    if (pixels > fileBytes || pixels * valuesPerPixel > fileBytes / 2 + 1)
        return false;
    if (!zu_ensure_image(out, static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels))
        return false;
    uint8_t* p = out->data;
    for (uint64_t i = 0; i < pixels; ++i) {
        if (kind == 2) {
            int64_t v = 0;
            if (!readNumber(f, &v))
                return false;
            p[i] = lowByte(v);
        } else {
            int64_t r = 0, g = 0, b = 0;
            if (!readNumber(f, &r) || !readNumber(f, &g) || !readNumber(f, &b))
                return false;
            // Colour files load as four-byte pixels in blue, green, red order, with the fourth
            // byte set to 0.
            uint8_t* px = p + i * 4;
            px[0] = lowByte(b);
            px[1] = lowByte(g);
            px[2] = lowByte(r);
            px[3] = 0;
        }
    }
    return true;
}

}  // namespace

int zu_write_image(const zu_image* img, const char* name)
{
    if (name == nullptr || !hasData(img))
        return 0;
    const char* ext = nullptr;
    if (img->channels == 1)
        ext = "pgm";
    else if (img->channels == 3 || img->channels == 4)
        ext = "ppm";
    else
        return 0;
    char path[256];
    const int len = std::snprintf(path, sizeof path, "%s.%s", name, ext);
    // snprintf returns the length it wanted to write, so a name too long for the buffer is refused
    // instead of being written under a cut-off path.
    if (len < 0 || static_cast<size_t>(len) >= sizeof path)
        return 0;
    std::FILE* f = std::fopen(path, "w+");
    if (f == nullptr)
        return 0;
    bool ok = std::fprintf(f, "%s\n%u %u\n255\n", img->channels == 1 ? "P2" : "P3", img->width, img->height) > 0;
    const size_t pixels = static_cast<size_t>(img->width) * img->height;
    const uint8_t* p = img->data;
    for (size_t i = 0; ok && i < pixels; ++i) {
        if (img->channels == 1) {
            ok = std::fprintf(f, "%d\n", p[i]) > 0;
        } else if (img->channels == 3) {
            const uint8_t* px = p + i * 3;
            ok = std::fprintf(f, "%d %d %d\n", px[0], px[1], px[2]) > 0;
        } else {
            const uint8_t* px = p + i * 4;
            // Four-channel pixels are written red first and the fourth byte is dropped, which is
            // the reverse of how readImageFile stores P3 data.
            ok = std::fprintf(f, "%d %d %d\n", px[2], px[1], px[0]) > 0;
        }
    }
    if (std::fclose(f) != 0)
        ok = false;
    return ok ? 1 : 0;
}

int zu_read_image(zu_image* img, const char* path)
{
    if (img == nullptr || path == nullptr)
        return 0;
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0;
    // Read into a separate record so that a bad file leaves img as it was.
    zu_image loaded{};
    // readImageFile may have allocated pixel storage before it failed, so loaded is freed on every
    // failure.
    const bool ok = readImageFile(f, &loaded);
    std::fclose(f);
    if (!ok) {
        zu_free_image(&loaded);
        return 0;
    }
    zu_free_image(img);
    *img = loaded;
    return 1;
}
