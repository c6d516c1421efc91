/*
 * Reads 4:2:0 YUV4MPEG2 files as a frame source. open() checks the file and header, records the
 * frame size and first-frame offset, and reads frame 0 as a probe. frame() walks forward header by
 * header from a remembered position (mPos, mNext), since frame headers vary in length. A request
 * behind that position rewinds to the first frame. The first failed read fixes mCount, after which
 * indexes at or past it are refused without reading.
 */
#include "csdk_y4m.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace csdksim {

namespace {

const size_t kMaxHeaderLine = 4096;
const size_t kMaxFrameHeaderLine = 1024;
const int kMaxSide = 4096;
const long long kMaxFps = 1000;

// Reads one line (without its '\n') of at most maxLen bytes; false at the end
// of the file, on an over-long line or when the line has no '\n'.
bool readLine(std::FILE* f, size_t maxLen, std::string& line)
{
    line.clear();
    for (;;) {
        const int c = std::getc(f);
        if (c == EOF)
            return false;
        if (c == '\n')
            return true;
        if (line.size() >= maxLen)
            return false;
        line.push_back(static_cast<char>(c));
    }
}

bool parsePositive(const std::string& text, long long hi, long long& out)
{
    // The leading-digit check rejects the signs and blanks strtoll would accept; the value must
    // then fill the whole text and lie in 1..hi.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || v < 1 || v > hi)
        return false;
    out = v;
    return true;
}

}  // namespace

std::unique_ptr<Y4mSource> Y4mSource::open(const std::string& path, std::string& error)
{
    std::unique_ptr<Y4mSource> src(new Y4mSource());
    // Opened without blocking and checked before any read: a FIFO without a
    // writer would otherwise hang csdk_init while it holds the kit's lock.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Only regular files pass. The size taken here bounds every later frame check, so bytes
    // appended after opening are not seen.
    struct stat st;
    if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(file);
        error = path + " is not a regular file";
        return nullptr;
    }
    const int flags = fcntl(file, F_GETFL);
    // Blocking reads are restored before wrapping the descriptor. Once fdopen succeeds mFile owns
    // it, and each later error return frees src, whose destructor closes the file.
    if (flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(src->mFile = fdopen(file, "rb"))) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        ::close(file);
        return nullptr;
    }
    src->mFileSize = static_cast<int64_t>(st.st_size);

    std::string line;
    if (!readLine(src->mFile, kMaxHeaderLine, line)) {
        error = path + ": no YUV4MPEG2 header line";
        return nullptr;
    }
    if (!line.empty() && line.back() == '\r') {
        error = path + ": the header line ends with CR LF; YUV4MPEG2 lines end with a bare line feed";
        return nullptr;
    }
    const char* const magic = "YUV4MPEG2";
    // The magic must be the whole line or be followed by a blank.
    if (line.compare(0, std::strlen(magic), magic) != 0 ||
        (line.size() > std::strlen(magic) && line[std::strlen(magic)] != ' ')) {
        error = path + ": not a YUV4MPEG2 file";
        return nullptr;
    }
    long long w = 0, h = 0, fn = 0, fd = 0;
    std::string chroma;
    size_t pos = std::strlen(magic);
    // pos sits on the blank before each tag; a doubled or trailing blank yields an empty tag, so
    // "YUV4MPEG2 W5 " fails after W5.
    while (pos < line.size()) {
        ++pos;  // the blank before a tag
        const size_t end = std::min(line.find(' ', pos), line.size());
        const std::string tag = line.substr(pos, end - pos);
        pos = end;
        if (tag.empty()) {
            error = path + ": malformed header (empty tag)";
            return nullptr;
        }
        const std::string value = tag.substr(1);
        bool ok = true;
        switch (tag[0]) {
        case 'W':
            ok = parsePositive(value, kMaxSide, w);
            break;
        case 'H':
            ok = parsePositive(value, kMaxSide, h);
            break;
        case 'F': {
            const size_t colon = value.find(':');
            // Both parts must parse before ok holds, so a nonzero fn always comes with fd set.
            ok = colon != std::string::npos && parsePositive(value.substr(0, colon), 1000000, fn) &&
                 parsePositive(value.substr(colon + 1), 1000000, fd);
            break;
        }
        case 'I':
            // Interlaced fields would be shown as progressive frames.
            if (value != "p" && value != "?") {
                error = path + ": interlaced video (tag \"" + tag + "\") is not supported (progressive Ip only)";
                return nullptr;
            }
            break;
        case 'C':
            if (value.empty()) {
                error = path + ": malformed header tag \"C\" (no chroma form)";
                return nullptr;
            }
            chroma = value;
            break;
        default:
            break;  // interlacing, aspect, extensions: not needed here
        }
        if (!ok) {
            error = path + ": malformed header tag \"" + tag + "\" (sizes 1..4096, rate N:D)";
            return nullptr;
        }
    }
    // The message names the first of W, H, F that is missing.
    if (w == 0 || h == 0 || fn == 0) {
        error = path + ": header lacks " + (w == 0 ? "W" : h == 0 ? "H" : "F");
        return nullptr;
    }
    // Paced delivery sleeps one frame interval per frame: 1/1000 to 1000 frames
    // per second keeps that between a millisecond and about a quarter hour.
    if (fn * kMaxFps < fd || fn > kMaxFps * fd) {
        // F1:2000, for instance, fails since 1 * 1000 < 2000.
        error = path + ": frame rate F" + std::to_string(fn) + ":" + std::to_string(fd) +
                " is outside 1/1000 to 1000 frames per second";
        return nullptr;
    }
    // A missing C tag is taken as plain 4:2:0.
    if (!chroma.empty() && chroma != "420" && chroma != "420jpeg" && chroma != "420mpeg2" && chroma != "420paldv") {
        error = path + ": chroma form C" + chroma + " is not supported (4:2:0 planar only)";
        return nullptr;
    }
    src->mWidth = static_cast<int>(w);
    src->mHeight = static_cast<int>(h);
    src->mFpsNum = static_cast<int>(fn);
    src->mFpsDen = static_cast<int>(fd);
    // Luma plus two chroma planes of half size rounded up; W5 H3 gives 15 + 2 * 3 * 2 = 27 bytes.
    const int64_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    src->mFrameBytes = w * h + 2 * cw * ch;
    src->mFirstFrame = static_cast<int64_t>(ftello(src->mFile));
    src->mPos = src->mFirstFrame;
    src->mNext = 0;

    // Fails open() when no complete frame exists, and leaves mNext at 1.
    Planes probe;
    probe.resize(src->mWidth, src->mHeight);
    if (!src->frame(0, probe)) {
        error = path + ": no complete frame";
        return nullptr;
    }
    return src;
}

Y4mSource::~Y4mSource()
{
    if (mFile)
        std::fclose(mFile);
}

bool Y4mSource::readFrameHeader()
{
    // Seeking to mPos makes each read start there, wherever the stream was left.
    if (fseeko(mFile, static_cast<off_t>(mPos), SEEK_SET) != 0)
        return false;
    std::string line;
    if (!readLine(mFile, kMaxFrameHeaderLine, line))
        return false;
    // FRAME alone or followed by a blank and ignored parameters; mPos then moves past the line and
    // its '\n'.
    if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' '))
        return false;
    mPos += static_cast<int64_t>(line.size()) + 1;
    // The frame's data must be whole: compare with the bytes left.
    return mFileSize - mPos >= mFrameBytes;
}

bool Y4mSource::skipFrame()
{
    if (!readFrameHeader())
        return false;
    mPos += mFrameBytes;
    ++mNext;
    return true;
}

bool Y4mSource::readFrameData(Planes& out)
{
    if (fseeko(mFile, static_cast<off_t>(mPos), SEEK_SET) != 0)
        return false;
    // Sizes come from out, already checked against this source's size; they sum to mFrameBytes
    // when out was sized by Planes::resize.
    const size_t ySize = out.y.size(), cSize = out.u.size();
    if (std::fread(out.y.data(), 1, ySize, mFile) != ySize)
        return false;
    if (std::fread(out.u.data(), 1, cSize, mFile) != cSize)
        return false;
    if (std::fread(out.v.data(), 1, cSize, mFile) != cSize)
        return false;
    mPos += mFrameBytes;
    ++mNext;
    return true;
}

bool Y4mSource::frame(uint64_t index, Planes& out)
{
    if (out.width != mWidth || out.height != mHeight)
        return false;
    if (mCount >= 0 && index >= static_cast<uint64_t>(mCount))
        return false;
    // Earlier frames can only be reached by walking again from the first frame.
    if (index < mNext) {
        mPos = mFirstFrame;
        mNext = 0;
    }
    while (mNext < index) {
        // A frame that cannot be skipped ends the file, and its index becomes the count.
        if (!skipFrame()) {
            mCount = static_cast<int64_t>(mNext);
            return false;
        }
    }
    // On failure mPos returns to the failed frame's header and this index becomes the count.
    const int64_t headerPos = mPos;
    if (!readFrameHeader() || !readFrameData(out)) {
        mCount = static_cast<int64_t>(index);
        mPos = headerPos;
        return false;
    }
    return true;
}

}  // namespace csdksim
