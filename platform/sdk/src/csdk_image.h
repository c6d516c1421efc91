// Frame forms that the kit hands out: the mode 2 layout (luma plane, then
// one plane of interleaved chroma pairs, U first) scaled by nearest neighbour
// from a source image, and the mode 1 JPEG of such a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "csdk_source.h"

namespace csdksim {

// Bytes of a mode 2 frame: w*h + 2*ceil(w/2)*ceil(h/2).
size_t yuvFrameSize(int width, int height);

// Scales 4:2:0 planar images of one size into mode 2 frames of another. The
// index maps are rebuilt only when a size changes.
class FrameScaler {
public:
    void prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    // dst holds yuvFrameSize(dstWidth, dstHeight) bytes; src has the prepared size.
    void scale(const Planes& src, uint8_t* dst) const;

private:
    int mSrcW = -1, mSrcH = -1, mDstW = -1, mDstH = -1;
    std::vector<uint32_t> mX, mY;    // source luma column / row of each output one
    std::vector<uint32_t> mCx, mCy;  // source chroma column / row of each output pair
};

// Encodes a mode 2 frame as a baseline JPEG into out, which grows as needed
// and is kept by the caller; row is scratch space of 3*width bytes, also kept.
// Answers the JPEG's length, or 0 on failure.
size_t encodeJpeg(const uint8_t* yuv, int width, int height, std::vector<uint8_t>& row, std::vector<uint8_t>& out);

}  // namespace csdksim
