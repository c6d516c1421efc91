// Reads the luma planes of a YUV4MPEG2 file with 4:2:0 chroma, for the tests
// and benchmarks that run the detection code on recorded video.
//
// Header: "YUV4MPEG2" and blank-separated parameters of which W<width>,
// H<height> and C<chroma> are read (W and H: decimal digits, 1..8192; C one of
// the 8-bit 4:2:0 forms 420, 420jpeg, 420mpeg2, 420paldv; absent means 4:2:0).
// Each frame: the line "FRAME", or "FRAME" and a blank before parameters
// (ignored; any other marker refuses the file), the Y plane, then two chroma
// planes of
// ceil(W/2) x ceil(H/2) bytes. Lines are bounded, sizes are checked before
// anything is allocated, nothing is read past the end of the file, and a
// file that ends inside a frame keeps the whole frames before it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zutest {

struct LumaClip {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::vector<uint8_t>> frames;
};

namespace y4m_detail {

// One line without its line feed; false at the end of the file or for a
// line longer than limit.
inline bool readLine(FILE* f, std::string& line, size_t limit)
{
    line.clear();
    for (;;) {
        const int c = std::fgetc(f);
        if (c == EOF)
            return false;
        if (c == '\n')
            return true;
        if (line.size() >= limit)
            return false;
        line.push_back(static_cast<char>(c));
    }
}

// A W or H value: digits only (strtoul alone would take blanks and signs),
// 1..8192.
inline bool parseSize(const std::string& token, unsigned long* value)
{
    const char* digits = token.c_str() + 1;
    if (*digits < '0' || *digits > '9')
        return false;
    char* stop = nullptr;
    *value = std::strtoul(digits, &stop, 10);
    return *stop == '\0' && *value > 0 && *value <= 8192;
}

}  // namespace y4m_detail

// Reads at most maxFrames frames (0: all). False with a message in *error
// for a missing or malformed file or one without a whole frame.
inline bool readLumaClip(const std::string& path, LumaClip& clip, size_t maxFrames, std::string* error)
{
    clip = LumaClip();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    std::string header;
    bool ok = y4m_detail::readLine(f, header, 1024) && header.compare(0, 10, "YUV4MPEG2 ") == 0;
    unsigned long width = 0, height = 0;
    for (size_t pos = 10; ok && pos < header.size();) {
        const size_t end = std::min(header.find(' ', pos), header.size());
        const std::string token = header.substr(pos, end - pos);
        if (!token.empty() && (token[0] == 'W' || token[0] == 'H'))
            ok = y4m_detail::parseSize(token, token[0] == 'W' ? &width : &height);
        else if (!token.empty() && token[0] == 'C')
            ok = token == "C420" || token == "C420jpeg" || token == "C420mpeg2" || token == "C420paldv";
        pos = end + 1;
    }
    ok = ok && width != 0 && height != 0;
    if (!ok) {
        std::fclose(f);
        *error = "not a 4:2:0 YUV4MPEG2 file: " + path;
        return false;
    }
    clip.width = static_cast<uint32_t>(width);
    clip.height = static_cast<uint32_t>(height);
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = 2 * (static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2));
    std::vector<uint8_t> skip(chroma);
    std::string line;
    while ((maxFrames == 0 || clip.frames.size() < maxFrames) && y4m_detail::readLine(f, line, 1024)) {
        if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
            std::fclose(f);
            clip.frames.clear();
            *error = "bad frame marker in " + path;
            return false;
        }
        std::vector<uint8_t> plane(luma);
        if (std::fread(plane.data(), 1, luma, f) != luma || std::fread(skip.data(), 1, chroma, f) != chroma)
            break;
        clip.frames.push_back(std::move(plane));
    }
    std::fclose(f);
    if (clip.frames.empty()) {
        *error = "no whole frame in " + path;
        return false;
    }
    return true;
}

}  // namespace zutest
