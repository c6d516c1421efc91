// YUV4MPEG2 file source: 4:2:0 planar only (chroma tag C420, C420jpeg,
// C420mpeg2, C420paldv or none). Frames are found by walking their headers;
// a short or malformed last frame ends the stream.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "csdk_source.h"

namespace csdksim {

class Y4mSource : public Source {
public:
    // Opens and checks the file; null with a message on failure.
    static std::unique_ptr<Y4mSource> open(const std::string& path, std::string& error);
    ~Y4mSource() override;
    Y4mSource(const Y4mSource&) = delete;
    Y4mSource& operator=(const Y4mSource&) = delete;

    int width() const override { return mWidth; }
    int height() const override { return mHeight; }
    int fpsNum() const override { return mFpsNum; }
    int fpsDen() const override { return mFpsDen; }
    bool frame(uint64_t index, Planes& out) override;
    int64_t frameCount() const override { return mCount; }

private:
    Y4mSource() = default;
    // Reads the frame header at mPos; answers false at the end of the stream.
    // On success mPos is at the frame's data.
    bool readFrameHeader();
    bool skipFrame();
    bool readFrameData(Planes& out);

    std::FILE* mFile = nullptr;
    int64_t mFileSize = 0;
    int mWidth = 0, mHeight = 0, mFpsNum = 0, mFpsDen = 1;
    int64_t mFrameBytes = 0;
    int64_t mFirstFrame = 0;  // offset of the first frame header
    int64_t mPos = 0;         // offset of the header of frame mNext
    uint64_t mNext = 0;
    int64_t mCount = -1;
};

}  // namespace csdksim
