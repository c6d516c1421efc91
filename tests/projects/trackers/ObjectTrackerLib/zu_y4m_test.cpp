// The YUV4MPEG2 luma reader the recorded-video tests and benchmarks share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zu_y4m.h"

namespace {

// A file of the given bytes in a fresh folder, removed with it at the end.
class ClipFile {
public:
    // Creates a fresh folder and writes the bytes in binary mode, so line ends are stored exactly
    // as given. A failed open is recorded as a test failure but does not stop the test; the later
    // read then reports that it cannot open the file.
    explicit ClipFile(const std::string& bytes) : mDir(zutest::makeTempDir()), mPath(mDir + "/clip.y4m")
    {
        FILE* f = std::fopen(mPath.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
        }
    }
    // The file is removed before its folder because a folder can only be removed once it is empty.
    ~ClipFile()
    {
        std::remove(mPath.c_str());
        std::remove(mDir.c_str());
    }
    // Copying is deleted so that two objects never both remove the same file and folder.
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

    const std::string& path() const { return mPath; }

private:
    std::string mDir;
    std::string mPath;
};

// A frame of a 3x2 clip: luma 3*2 bytes of level, then 2 * (2*1) chroma.
std::string frame(char level) { return "FRAME\n" + std::string(6, level) + std::string(4, '\x80'); }

TEST(Y4mReader, ReadsLumaPlanesAndSkipsChroma)
{
    // The header gives 3x2 4:2:0 frames, so each frame is "FRAME\n" followed by 10 bytes: 6 of
    // luma and 4 of chroma. Only the 6 luma bytes reach clip.frames.
    const ClipFile file("YUV4MPEG2 W3 H2 F10:1 C420mpeg2\n" + frame('\x10') + frame('\x20'));
    zutest::LumaClip clip;
    std::string error;
    ASSERT_TRUE(zutest::readLumaClip(file.path(), clip, 0, &error)) << error;
    EXPECT_EQ(clip.width, 3u);
    EXPECT_EQ(clip.height, 2u);
    ASSERT_EQ(clip.frames.size(), 2u);
    EXPECT_EQ(clip.frames[0], std::vector<uint8_t>(6, 0x10));
    EXPECT_EQ(clip.frames[1], std::vector<uint8_t>(6, 0x20));

    // A third argument of 1 caps the read at one frame, while 0 reads them all. Reusing clip shows
    // that a second read replaces the earlier frames and does not append to them.
    ASSERT_TRUE(zutest::readLumaClip(file.path(), clip, 1, &error)) << error;
    EXPECT_EQ(clip.frames.size(), 1u);
}

TEST(Y4mReader, FrameMarkerMayCarryParameters)
{
    // The marker may carry a parameter after a space, and the header may leave out the frame-rate
    // field.
    const ClipFile file("YUV4MPEG2 W3 H2 C420\nFRAME Ixyz\n" + std::string(6, '\x30') + std::string(4, '\x80'));
    zutest::LumaClip clip;
    std::string error;
    ASSERT_TRUE(zutest::readLumaClip(file.path(), clip, 0, &error)) << error;
    ASSERT_EQ(clip.frames.size(), 1u);
    EXPECT_EQ(clip.frames[0], std::vector<uint8_t>(6, 0x30));
}

TEST(Y4mReader, KeepsWholeFramesOfATruncatedFile)
{
    const std::string whole = "YUV4MPEG2 W3 H2\n" + frame('\x10') + frame('\x20');
    // Cutting off the last byte leaves the second frame one chroma byte short. The read still
    // succeeds and keeps only the first, whole frame.
    const ClipFile file(whole.substr(0, whole.size() - 1));
    zutest::LumaClip clip;
    std::string error;
    ASSERT_TRUE(zutest::readLumaClip(file.path(), clip, 0, &error)) << error;
    EXPECT_EQ(clip.frames.size(), 1u);
}

TEST(Y4mReader, RefusesMalformedFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Every case must fail, fill in the error and leave clip.frames empty. The signed width
    // -4294967293 would become 3 if it wrapped modulo 2^32, so the reader must reject it and not
    // wrap it. The overlong header has more than 2000 bytes before its line end, and "no whole
    // frame" has only 2 of the 10 bytes a frame needs.
    const Case cases[] = {
        {"no magic", "YUV4MPEG W3 H2\n" + frame('a')},
        {"no height", "YUV4MPEG2 W3\n" + frame('a')},
        {"zero width", "YUV4MPEG2 W0 H2\n" + frame('a')},
        {"width past 8192", "YUV4MPEG2 W8193 H2\n" + frame('a')},
        {"signed width", "YUV4MPEG2 W-4294967293 H2\n" + frame('a')},
        {"blank in width", "YUV4MPEG2 W\t3 H2\n" + frame('a')},
        {"width with a suffix", "YUV4MPEG2 W3x H2\n" + frame('a')},
        {"4:2:2 chroma", "YUV4MPEG2 W3 H2 C422\n" + frame('a')},
        {"header without line end", "YUV4MPEG2 W3 H2"},
        {"overlong header", "YUV4MPEG2 W3 H2 X" + std::string(2000, 'x') + "\n" + frame('a')},
        {"no whole frame", "YUV4MPEG2 W3 H2\nFRAME\n\x10\x10"},
        {"no frame marker", "YUV4MPEG2 W3 H2\nFRAMX\n" + std::string(10, 'a')},
        {"10-bit chroma form", "YUV4MPEG2 W3 H2 C420p10\n" + frame('a')},
        {"16-bit chroma form", "YUV4MPEG2 W3 H2 C420p16\n" + frame('a')},
        {"chroma form with a suffix", "YUV4MPEG2 W3 H2 C420jpegx\n" + frame('a')},
        {"frame marker with a suffix", "YUV4MPEG2 W3 H2\nFRAMES\n" + std::string(10, 'a')},
        {"frame marker with CR", "YUV4MPEG2 W3 H2\nFRAME\r\n" + std::string(10, 'a')},
        {"bad marker after a frame", "YUV4MPEG2 W3 H2\n" + frame('a') + "FRAMEX\n" + std::string(10, 'a')},
    };
    for (const Case& c : cases) {
        const ClipFile file(c.bytes);
        zutest::LumaClip clip;
        std::string error;
        EXPECT_FALSE(zutest::readLumaClip(file.path(), clip, 0, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(clip.frames.empty()) << c.what;
    }
    zutest::LumaClip clip;
    std::string error;
    // An unopenable path is reported through the error text, which must contain "cannot open".
    EXPECT_FALSE(zutest::readLumaClip("/nonexistent/clip.y4m", clip, 0, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
