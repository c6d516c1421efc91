// A video source of the stand-in kit: frames by index, in 4:2:0 planar form
// at the source's own size. Sources are used under the kit's lock only.
#pragma once

#include <cstdint>
#include <vector>

namespace csdksim {

// One 4:2:0 planar image: w*h luma bytes, then ceil(w/2)*ceil(h/2) bytes of
// U and of V. Sized once by its source and reused for every frame.
struct Planes {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    void resize(int w, int h)
    {
        width = w;
        height = h;
        y.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        const size_t c = static_cast<size_t>(chromaWidth()) * static_cast<size_t>(chromaHeight());
        u.assign(c, 128);
        v.assign(c, 128);
    }
};

class Source {
public:
    virtual ~Source() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Frame rate as a fraction (frames per second = num / den).
    virtual int fpsNum() const = 0;
    virtual int fpsDen() const = 0;
    // Writes frame `index` into out (already sized by the caller to the
    // source's size). Answers false when the source has no such frame: it
    // ended before it. frameCount() is known from then on.
    virtual bool frame(uint64_t index, Planes& out) = 0;
    // Number of frames, or -1 while unknown.
    virtual int64_t frameCount() const = 0;
};

}  // namespace csdksim
