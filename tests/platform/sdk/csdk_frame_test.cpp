// Frames: sizes and layout, scaling, video files, JPEG frames and how long a
// frame's bytes stay valid.
#include <csetjmp>
#include <fstream>

#include <sys/stat.h>

#include <jpeglib.h>

#include "csdk_test_support.h"
#include "zu_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::numberedY4m;
using csdktest::setKitVar;

// Bytes of one frame: a w*h luma plane, then one interleaved chroma pair per 2x2 block, rounded
// up. For 320x240 that is 76800 + 2*160*120 = 115200; for 7x5 it is 35 + 2*4*3 = 59.
size_t frameSize(size_t w, size_t h) { return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2); }

// The default scene's first frame at its own size (320x240).
std::vector<uint8_t> nativeFirstFrame()
{
    // Starts and stops a kit of its own, outside the fixture's start()/stop(). EXPECT is used
    // because ASSERT_* only works in functions returning void.
    const int rc = csdk_init();
    EXPECT_EQ(0, rc) << csdk_strerr(rc);
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    EXPECT_NE(nullptr, f);
    EXPECT_EQ(320u, csdk_vframe_width(f));
    EXPECT_EQ(240u, csdk_vframe_height(f));
    const uint8_t* p = csdk_vframe_ptr(f);
    // The bytes are copied before csdk_free_vframe, after which the handle must not be used.
    std::vector<uint8_t> out(p, p + csdk_vframe_size(f));
    csdk_free_vframe(f);
    csdk_deinit();
    return out;
}

TEST_F(KitTest, FramesHaveTheSetSizeScaledByNearestNeighbour)
{
    const std::vector<uint8_t> native = nativeFirstFrame();
    ASSERT_EQ(frameSize(320, 240), native.size());
    // sw and sh are the native size; scw is the native chroma width in blocks, so one native
    // chroma row is 2*scw = 320 bytes.
    const size_t sw = 320, sh = 240, scw = 160;
    struct Case {
        int w, h;
    };
    // Covers the native size, an exact half, tiny odd sizes, 1x1, and 641x481, which is larger
    // than the source and odd in both directions.
    const Case cases[] = {{320, 240}, {160, 120}, {7, 5}, {1, 1}, {33, 17}, {641, 481}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        newSession("scaled-" + std::to_string(c.w));
        start();
        ASSERT_EQ(0, csdk_set_resolution(csdk.video, c.w, c.h));
        csdk_vframe* f = csdk_get_vframe(csdk.video);
        ASSERT_NE(nullptr, f);
        const size_t w = static_cast<size_t>(c.w), h = static_cast<size_t>(c.h);
        EXPECT_EQ(w, csdk_vframe_width(f));
        EXPECT_EQ(h, csdk_vframe_height(f));
        ASSERT_EQ(frameSize(w, h), csdk_vframe_size(f));
        const uint8_t* p = csdk_vframe_ptr(f);
        size_t lumaWrong = 0, chromaWrong = 0;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                lumaWrong += p[y * w + x] != native[(y * sh / h) * sw + x * sw / w];
        // Each chroma pair (U, V) comes from the source pixel under the block's top-left pixel.
        const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        const uint8_t* nu = native.data() + sw * sh;
        for (size_t by = 0; by < ch; ++by) {
            for (size_t bx = 0; bx < cw; ++bx) {
                // The block's top-left output pixel (2bx, 2by) is mapped to a source pixel, then
                // halved to find the source block. For w = 7, bx = 3: 6*320/7 = 274, and 274/2 =
                // 137.
                const size_t sy = (2 * by * sh / h) / 2, sx = (2 * bx * sw / w) / 2;
                // Output chroma rows are 2*cw bytes apart, and each block is a U, V pair.
                const uint8_t* pair = p + w * h + by * 2 * cw + 2 * bx;
                chromaWrong += pair[0] != nu[sy * 2 * scw + 2 * sx] || pair[1] != nu[sy * 2 * scw + 2 * sx + 1];
            }
        }
        EXPECT_EQ(0u, lumaWrong);
        EXPECT_EQ(0u, chromaWrong);
        csdk_free_vframe(f);
        stop();
    }
}

TEST_F(KitTest, OddSizedVideoKeepsChromaPairsUFirst)
{
    const std::string dir = zutest::makeTempDir();
    // A 5x3 video of 2 frames at 10 fps. As the checks below rely on, frame k has luma k, U 100
    // and V 200.
    setKitVar("SOURCE", numberedY4m(dir, 5, 3, 2, "10:1"));
    start();
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    // 5x3 gives 15 luma bytes plus 3*2 blocks of 2 bytes: 27 in all.
    ASSERT_EQ(5u * 3 + 2 * 3 * 2, csdk_vframe_size(f));
    const std::vector<uint8_t> b = bytes(f);
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(0, b[i]);
    // From byte 15 on, the bytes alternate between U and V.
    for (size_t i = 15; i < b.size(); i += 2) {
        EXPECT_EQ(100, b[i]) << "U first";
        EXPECT_EQ(200, b[i + 1]) << "then V";
    }
    ASSERT_EQ(0, csdk_refresh_vframe(f));
    // The refresh brings frame 1, whose luma is 1.
    EXPECT_EQ(1, csdk_vframe_ptr(f)[0]);
    csdk_free_vframe(f);
}

TEST_F(KitTest, FirstHighwayFrameEqualsTheFilesFirstFrame)
{
    const std::string path = zutest::sharedDataFile("highway.y4m");
    // sharedDataFile answers an empty path when the file is absent, and the test then skips.
    if (path.empty())
        GTEST_SKIP() << "highway.y4m not present";
    // The file's first frame, read here on its own: header line, FRAME line, planes.
    std::ifstream in(path, std::ios::binary);
    std::string header, frameLine;
    std::getline(in, header);
    std::getline(in, frameLine);
    // rfind at position 0 checks that the line begins with "FRAME".
    ASSERT_EQ(0u, frameLine.rfind("FRAME", 0));
    // The reader takes the file to be 320x240 with three separate planes, each chroma plane
    // 160x120.
    const size_t w = 320, h = 240, c = 160 * 120;
    std::vector<char> y(w * h), u(c), v(c);
    in.read(y.data(), static_cast<std::streamsize>(y.size()));
    in.read(u.data(), static_cast<std::streamsize>(u.size()));
    in.read(v.data(), static_cast<std::streamsize>(v.size()));
    // good() after the three reads confirms the whole first frame was in the file.
    ASSERT_TRUE(in.good());

    setKitVar("SOURCE", path);
    start();
    // Setting the native size means no scaling, so the bytes must match the file exactly.
    ASSERT_EQ(0, csdk_set_resolution(csdk.video, 320, 240));
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(w * h * 3 / 2, csdk_vframe_size(f));
    const uint8_t* p = csdk_vframe_ptr(f);
    EXPECT_EQ(0, std::memcmp(p, y.data(), w * h));
    size_t wrong = 0;
    for (size_t i = 0; i < c; ++i)
        wrong += p[w * h + 2 * i] != static_cast<uint8_t>(u[i]) || p[w * h + 2 * i + 1] != static_cast<uint8_t>(v[i]);
    EXPECT_EQ(0u, wrong);
    csdk_free_vframe(f);
}

TEST_F(KitTest, VideoFileHeaderIsCheckedAtStart)
{
    struct Case {
        const char* header;   // written with a newline, then one 4x2 frame
        const char* refusal;  // nullptr: accepted
    };
    // Accepted and refused chroma tags, missing or malformed tags, frame rates within 1/1000 to
    // 1000 inclusive, interlace (only "?" is accepted), a CR before the newline, and too little
    // frame data.
    const Case cases[] = {
        {"YUV4MPEG2 W4 H2 F10:1", nullptr},
        {"YUV4MPEG2 W4 H2 F10:1 C420", nullptr},
        {"YUV4MPEG2 W4 H2 F10:1 C420jpeg", nullptr},
        {"YUV4MPEG2 W4 H2 F25:1 Ip A0:0 C420mpeg2 XYSCSS=420MPEG2", nullptr},
        {"YUV4MPEG2 W4 H2 F30000:1001 C420paldv", nullptr},
        {"YUV4MPEG2 W4 H2 F10:1 C444", "C444"},
        {"YUV4MPEG2 W4 H2 F10:1 C422", "C422"},
        {"YUV4MPEG2 W4 H2 F10:1 C420p10", "C420p10"},
        {"YUV4MPEG2 W4 H2 F10:1 Cmono", "Cmono"},
        {"YUV4MPEG2 W4 H2 F10:1 C", "tag \"C\""},  // a chroma tag without its form
        {"YUV4MPEG W4 H2 F10:1", "not a YUV4MPEG2 file"},
        {"YUV4MPEG2 H2 F10:1", "lacks W"},
        {"YUV4MPEG2 W4 F10:1", "lacks H"},
        {"YUV4MPEG2 W4 H2", "lacks F"},
        {"YUV4MPEG2 W0 H2 F10:1", "W0"},
        {"YUV4MPEG2 W4x H2 F10:1", "W4x"},
        {"YUV4MPEG2 W5000 H2 F10:1", "W5000"},
        {"YUV4MPEG2 W4 H2 F10", "F10"},
        {"YUV4MPEG2 W4 H2 F0:1", "F0:1"},
        {"YUV4MPEG2  W4 H2 F10:1", "empty tag"},
        {"YUV4MPEG2 W4 H2 F1000:1", nullptr},
        {"YUV4MPEG2 W4 H2 F1:1000", nullptr},
        {"YUV4MPEG2 W4 H2 F1001:1", "outside 1/1000 to 1000"},
        {"YUV4MPEG2 W4 H2 F1:1001", "outside 1/1000 to 1000"},
        {"YUV4MPEG2 W4 H2 F1000000:1", "outside 1/1000 to 1000"},
        {"YUV4MPEG2 W4 H2 F1:1000000", "outside 1/1000 to 1000"},
        {"YUV4MPEG2 W4 H2 F10:1 I?", nullptr},
        {"YUV4MPEG2 W4 H2 F10:1 It", "interlaced"},
        {"YUV4MPEG2 W4 H2 F10:1 Ib C420jpeg", "interlaced"},
        {"YUV4MPEG2 W4 H2 F10:1 Im", "interlaced"},
        {"YUV4MPEG2 W4 H2 F10:1 C420jpeg\r", "CR LF"},
        {"YUV4MPEG2 W8 H2 F10:1", "no complete frame"},  // 12 bytes of data, 24 needed
    };
    const std::string dir = zutest::makeTempDir();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string path = dir + "/h" + std::to_string(n) + ".y4m";
        {
            std::ofstream out(path, std::ios::binary);
            // The 12 bytes hold exactly one 4x2 frame: 8 luma bytes plus 2*2*1 chroma bytes.
            out << c.header << "\nFRAME\n" << std::string(12, '\x50');
        }
        setKitVar("SOURCE", path);
        newSession("header-" + std::to_string(n++));
        const int rc = csdk_init();
        if (!c.refusal) {
            EXPECT_EQ(0, rc) << csdk_strerr(rc);
            if (rc == 0)
                csdk_deinit();
        } else {
            // The refusal text must contain the offending fragment.
            EXPECT_EQ(CSDK_ERR_SOURCE, rc);
            EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), c.refusal)) << csdk_strerr(rc);
            // rc is only 0 here when the expectation above has already failed; deinit then keeps
            // later cases from hitting a started kit.
            if (rc == 0)
                csdk_deinit();
        }
    }
}

TEST_F(KitTest, MissingOrHeaderlessFileIsRefused)
{
    const std::string dir = zutest::makeTempDir();
    const std::string empty = dir + "/empty.y4m";
    // A zero-length file.
    std::ofstream(empty).close();
    // A FIFO without a writer used to hang csdk_init for ever.
    const std::string fifo = dir + "/fifo.y4m";
    // Opening the FIFO must not block, since nothing will ever write to it.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Covers a missing path, a directory, the FIFO and an endless device. The null entry selects
    // the empty file made above, whose path is only known at run time.
    const char* const paths[] = {"/nonexistent/video.y4m", "/tmp", fifo.c_str(), "/dev/zero", nullptr};
    for (const char* p : paths) {
        const std::string path = p ? p : empty;
        SCOPED_TRACE(path);
        setKitVar("SOURCE", path);
        const int rc = csdk_init();
        EXPECT_EQ(CSDK_ERR_SOURCE, rc);
        // The refusal text names the path.
        EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), path.c_str()));
    }
}

TEST_F(KitTest, ShortLastFrameEndsTheStream)
{
    const std::string dir = zutest::makeTempDir();
    // A 4x2 video of 3 frames, 12 bytes each. Rewritten without its last byte, the third frame is
    // incomplete.
    const std::string path = numberedY4m(dir, 4, 2, 3, "10:1");
    std::vector<uint8_t> file;
    ASSERT_TRUE(zutest::readFile(path, file));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size() - 1));
    }
    setKitVar("SOURCE", path);
    // With END=loop, the short third frame is never delivered. The stream goes back to frame 0, so
    // the six frames read are 0, 1, 0, 1, 0, 1.
    setKitVar("END", "loop");
    start();
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    std::vector<int> seen = {csdk_vframe_ptr(f)[0]};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(0, csdk_refresh_vframe(f));
        seen.push_back(csdk_vframe_ptr(f)[0]);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1}), seen);
    csdk_free_vframe(f);
}

// Decodes a JPEG as grey; answers false when libjpeg refuses it.
struct JpegError {
    // pub comes first, so the jpeg_error_mgr pointer libjpeg keeps in c->err can be cast back to
    // the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// Replaces libjpeg's default error_exit, which ends the process, with a jump back into decodeGrey.
void onJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }

bool decodeGrey(const uint8_t* data, size_t size, int& w, int& h, std::vector<uint8_t>& grey)
{
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    // setjmp answers nonzero only after onJpegError jumps here. The decompressor is then destroyed
    // and the call reports failure.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    // Asking for grayscale between header and start makes libjpeg give one byte per pixel, laid
    // out like the luma plane.
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    w = static_cast<int>(d.output_width);
    h = static_cast<int>(d.output_height);
    grey.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    while (d.output_scanline < d.output_height) {
        // Each scanline is written straight into its row of grey.
        JSAMPROW row = grey.data() + static_cast<size_t>(d.output_scanline) * static_cast<size_t>(w);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

TEST_F(KitTest, Mode1FrameIsAJpegOfTheSetSize)
{
    struct Case {
        int w, h;
    };
    const Case cases[] = {{160, 120}, {33, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The same first frame in mode 2, to compare the picture.
        newSession("jpeg-ref-" + std::to_string(c.w));
        // A reference frame of the same size in mode 2, whose first w*h bytes are the luma to
        // compare against.
        csdk_settings.mode = CSDK_MODE_YUV420;
        start();
        ASSERT_EQ(0, csdk_set_resolution(csdk.video, c.w, c.h));
        csdk_vframe* f = csdk_get_vframe(csdk.video);
        ASSERT_NE(nullptr, f);
        const std::vector<uint8_t> yuv = bytes(f);
        csdk_free_vframe(f);
        stop();

        newSession("jpeg-" + std::to_string(c.w));
        csdk_settings.mode = CSDK_MODE_JPEG;
        csdk_settings.flags = CSDK_FLAG_SNAPSHOT;
        start();
        ASSERT_EQ(0, csdk_set_resolution(csdk.video, c.w, c.h));
        f = csdk_get_vframe(csdk.video);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(static_cast<uint32_t>(c.w), csdk_vframe_width(f));
        const std::vector<uint8_t> jpeg = bytes(f);
        ASSERT_GT(jpeg.size(), 4u);
        // FF D8 is the JPEG start-of-image marker.
        EXPECT_EQ(0xFF, jpeg[0]);
        EXPECT_EQ(0xD8, jpeg[1]);
        int w = 0, h = 0;
        std::vector<uint8_t> grey;
        ASSERT_TRUE(decodeGrey(jpeg.data(), jpeg.size(), w, h, grey));
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
        double diff = 0;
        for (size_t i = 0; i < grey.size(); ++i)
            diff += std::abs(int(grey[i]) - int(yuv[i]));
        // A mean absolute difference below 8 per pixel leaves room for compression loss.
        EXPECT_LT(diff / static_cast<double>(grey.size()), 8.0) << "the JPEG shows the same picture";
        csdk_free_vframe(f);
        stop();
    }
}

TEST_F(KitTest, FrameBytesStayUntilThatHandlesOwnRefresh)
{
    const std::string dir = zutest::makeTempDir();
    // An 8x4 video of 10 frames, with frame k having luma k.
    setKitVar("SOURCE", numberedY4m(dir, 8, 4, 10, "10:1"));
    start();
    csdk_vframe* a = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, a);
    const uint8_t* pa = csdk_vframe_ptr(a);
    EXPECT_EQ(0, pa[0]) << "a new handle already holds the current frame";
    csdk_vframe* b = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0, csdk_vframe_ptr(b)[0]);
    // Refreshing b moves b alone to frame 1; a's earlier pointer still shows frame 0.
    ASSERT_EQ(0, csdk_refresh_vframe(b));
    EXPECT_EQ(1, csdk_vframe_ptr(b)[0]);
    EXPECT_EQ(0, pa[0]) << "the other handle's bytes are unchanged";
    // A new size applies from the next refresh on.
    ASSERT_EQ(0, csdk_set_resolution(csdk.video, 4, 2));
    // a keeps its old width until it is refreshed itself.
    EXPECT_EQ(8u, csdk_vframe_width(a));
    ASSERT_EQ(0, csdk_refresh_vframe(a));
    EXPECT_EQ(4u, csdk_vframe_width(a));
    // Refreshes draw from one shared stream: b already took frame 1, so a's refresh gets frame 2.
    EXPECT_EQ(2, csdk_vframe_ptr(a)[0]);
    EXPECT_EQ(1, csdk_vframe_ptr(b)[0]);
    csdk_free_vframe(a);
    csdk_free_vframe(b);
}

}  // namespace

namespace {

// The shortfall switch shortens only the reported size: the bytes stay.
TEST_F(KitTest, SizeShortfallShortensOnlyTheReportedSize)
{
    // The full native frame, 115200 bytes.
    const std::vector<uint8_t> whole = nativeFirstFrame();
    struct Case {
        const char* shortfall;
        size_t size;
    };
    // A shortfall larger than the frame size reports 0 rather than wrapping around.
    const Case cases[] = {{"0", whole.size()}, {"1", whole.size() - 1}, {"4294967295", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortfall);
        newSession(std::string("shortfall-") + c.shortfall);
        setKitVar("SIZE_SHORTFALL", c.shortfall);
        start();
        csdk_vframe* f = csdk_get_vframe(csdk.video);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(c.size, csdk_vframe_size(f));
        // Whatever size is reported, the buffer still holds the whole frame.
        EXPECT_EQ(0, std::memcmp(whole.data(), csdk_vframe_ptr(f), whole.size()));
        csdk_free_vframe(f);
        stop();
    }
    // Negative, non-numeric, and 4294967296 (one more than the largest value accepted above) are
    // refused.
    for (const char* bad : {"-1", "4294967296", "some"}) {
        SCOPED_TRACE(bad);
        setKitVar("SIZE_SHORTFALL", bad);
        const int rc = csdk_init();
        // deinit runs before the ASSERT, because a failed ASSERT returns at once and would leave
        // the kit started.
        if (rc == 0)
            csdk_deinit();
        ASSERT_EQ(CSDK_ERR_CONFIG, rc);
        EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), "CSDK_SIM_SIZE_SHORTFALL"));
    }
}

}  // namespace
