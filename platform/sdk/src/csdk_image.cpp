/*
 * Turns a decoded planar 4:2:0 source image into the frame forms the kit hands out.
 * FrameScaler::prepare builds nearest-neighbour index maps for one source size and one output
 * size. FrameScaler::scale then writes luma rows and interleaved chroma pairs through those maps
 * into a mode 2 buffer. encodeJpeg expands such a buffer row by row into 3-byte YCbCr pixels for
 * libjpeg, which writes into a caller-kept vector that doubles whenever it fills. Any libjpeg
 * error leaves the encoder by longjmp and yields a length of 0.
 */
#include "csdk_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "csdk.h"

namespace csdksim {

namespace {

// Which byte of a pair is U decides both the scaler's output and the encoder's input, so the order
// is set in this one place. V always takes the other byte.
const int kUIndex = CSDK_CHROMA_U_FIRST ? 0 : 1;  // byte of each pair that holds U
// Passed to jpeg_set_quality, on libjpeg's 0 to 100 scale.
const int kJpegQuality = 85;

// Sets map[i] to floor(i*src/dst), the source index that lies under output index i. The product is
// taken in 64 bits so that it cannot overflow. With src 320 and dst 640 the map is 0,0,1,1,…; with
// src 640 and dst 320 it is 0,2,4,…. For dst > 0 every entry stays below src.
void buildMap(std::vector<uint32_t>& map, int src, int dst)
{
    map.resize(static_cast<size_t>(dst));
    for (int i = 0; i < dst; ++i)
        map[static_cast<size_t>(i)] =
            static_cast<uint32_t>(static_cast<uint64_t>(i) * static_cast<uint64_t>(src) / static_cast<uint64_t>(dst));
}

}  // namespace

// Chroma rounds up in both directions, so an odd size still gets a pair for its last column and
// row. For example, 5x3 gives 15 + 2*3*2 = 27 bytes.
size_t yuvFrameSize(int width, int height)
{
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

void FrameScaler::prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // The maps depend only on these four sizes, so repeated calls with the same sizes cost
    // nothing.
    if (srcWidth == mSrcW && srcHeight == mSrcH && dstWidth == mDstW && dstHeight == mDstH)
        return;
    mSrcW = srcWidth;
    mSrcH = srcHeight;
    mDstW = dstWidth;
    mDstH = dstHeight;
    buildMap(mX, srcWidth, dstWidth);
    buildMap(mY, srcHeight, dstHeight);
    // A chroma pair takes the chroma of the source pixel under its top-left
    // output pixel, so an unscaled frame keeps its chroma exactly.
    const int cw = (dstWidth + 1) / 2, ch = (dstHeight + 1) / 2;
    mCx.resize(static_cast<size_t>(cw));
    mCy.resize(static_cast<size_t>(ch));
    // Index 2*i stays inside mX, because i < ceil(dstWidth/2) means 2*i <= dstWidth-1. Halving a
    // source luma column gives the chroma column that covers it.
    for (int i = 0; i < cw; ++i)
        mCx[static_cast<size_t>(i)] = mX[static_cast<size_t>(2 * i)] / 2;
    for (int i = 0; i < ch; ++i)
        mCy[static_cast<size_t>(i)] = mY[static_cast<size_t>(2 * i)] / 2;
}

void FrameScaler::scale(const Planes& src, uint8_t* dst) const
{
    const size_t sw = static_cast<size_t>(mSrcW), dw = static_cast<size_t>(mDstW);
    const uint32_t* xs = mX.data();
    // When the widths are equal, each output row is a plain copy of its mapped source row. mY can
    // still repeat or drop rows.
    if (mSrcW == mDstW) {
        for (int y = 0; y < mDstH; ++y)
            std::memcpy(dst + y * dw, src.y.data() + mY[static_cast<size_t>(y)] * sw, dw);
    } else {
        for (int y = 0; y < mDstH; ++y) {
            const uint8_t* s = src.y.data() + mY[static_cast<size_t>(y)] * sw;
            uint8_t* d = dst + y * dw;
            for (size_t x = 0; x < dw; ++x)
                d[x] = s[xs[x]];
        }
    }
    const size_t scw = static_cast<size_t>(src.chromaWidth());
    const size_t cw = mCx.size();
    const uint32_t* cxs = mCx.data();
    // The chroma plane starts right after the dw*dstH luma bytes, and each row of pairs takes 2*cw
    // bytes.
    uint8_t* chroma = dst + dw * static_cast<size_t>(mDstH);
    for (size_t by = 0; by < mCy.size(); ++by) {
        const uint8_t* su = src.u.data() + mCy[by] * scw;
        const uint8_t* sv = src.v.data() + mCy[by] * scw;
        uint8_t* d = chroma + by * 2 * cw;
        for (size_t bx = 0; bx < cw; ++bx) {
            d[2 * bx + kUIndex] = su[cxs[bx]];
            d[2 * bx + 1 - kUIndex] = sv[cxs[bx]];
        }
    }
}

namespace {

// pub must stay the first member, because onJpegError casts libjpeg's err pointer back to the
// whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default error_exit, which would end the process, and jumps back to
// the setjmp in compress instead.
void onJpegError(j_common_ptr cinfo)
{
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onJpegMessage(j_common_ptr) {}  // the kit prints nothing of its own

// Destination that writes into a kept vector, growing it when full.
struct VectorDestination {
    // pub comes first so that libjpeg's dest pointer can be cast back to this struct.
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

// Offers the whole vector to libjpeg as free space. encodeJpeg has already made it at least 64
// KiB.
void initDestination(j_compress_ptr cinfo)
{
    VectorDestination* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}

// libjpeg calls this when the buffer is full. The vector's size doubles, and libjpeg is pointed at
// the new upper half. For example, a full 65536-byte buffer becomes 131072 bytes, with the next
// byte at offset 65536. A failed allocation is caught here so that no exception crosses libjpeg;
// it becomes a libjpeg error instead.
boolean emptyOutput(j_compress_ptr cinfo)
{
    VectorDestination* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const size_t used = d->out->size();
    bool grown = true;
    try {
        d->out->resize(used * 2);
    } catch (...) {
        grown = false;
    }
    if (!grown)
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));  // leaves by longjmp
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

// Runs libjpeg; kept free of objects with destructors because a libjpeg error
// leaves it by longjmp.
size_t compress(const uint8_t* yuv, int width, int height, uint8_t* row, VectorDestination* dest)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.output_message = onJpegMessage;
    // A non-zero return means onJpegError jumped back here. The compressor is then destroyed and
    // the caller sees a length of 0.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest->pub;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    const size_t w = static_cast<size_t>(width);
    const size_t cw = (w + 1) / 2;
    const uint8_t* chroma = yuv + w * static_cast<size_t>(height);
    // Every pixel takes the chroma pair of its 2x2 block: row y reads pair row y/2, and column x
    // reads pair x/2.
    for (int y = 0; y < height; ++y) {
        const uint8_t* ly = yuv + static_cast<size_t>(y) * w;
        const uint8_t* pairs = chroma + static_cast<size_t>(y / 2) * 2 * cw;
        for (size_t x = 0; x < w; ++x) {
            row[3 * x] = ly[x];
            row[3 * x + 1] = pairs[(x / 2) * 2 + kUIndex];
            row[3 * x + 2] = pairs[(x / 2) * 2 + 1 - kUIndex];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // free_in_buffer counts the unwritten tail of the vector, so the vector's size minus that tail
    // is the JPEG's length.
    const size_t size = dest->out->size() - dest->pub.free_in_buffer;
    jpeg_destroy_compress(&cinfo);
    return size;
}

}  // namespace

size_t encodeJpeg(const uint8_t* yuv, int width, int height, std::vector<uint8_t>& row, std::vector<uint8_t>& out)
{
    row.resize(static_cast<size_t>(width) * 3);
    // Sets a starting size. The vector only ever grows, so a caller that keeps it also keeps the
    // largest size reached so far.
    if (out.size() < 65536)
        out.resize(65536);
    VectorDestination dest;
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutput;
    dest.pub.term_destination = termDestination;
    dest.out = &out;
    return compress(yuv, width, height, row.data(), &dest);
}

}  // namespace csdksim
