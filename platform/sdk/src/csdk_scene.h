// Built-in synthetic scene: a textured still background with sensor noise,
// textured objects moving along straight lines, and brightness steps. Frame
// n shows the scene at n / fps seconds; the same index always gives the same
// image (the noise is seeded by the frame index).
#pragma once

#include <vector>

#include "csdk_config.h"
#include "csdk_source.h"

namespace csdksim {

class SceneSource : public Source {
public:
    explicit SceneSource(const SceneSpec& spec);

    int width() const override { return mSpec.width; }
    int height() const override { return mSpec.height; }
    int fpsNum() const override { return mSpec.fpsNum; }
    int fpsDen() const override { return mSpec.fpsDen; }
    bool frame(uint64_t index, Planes& out) override;
    int64_t frameCount() const override { return mCount; }

private:
    struct Texture {
        std::vector<uint8_t> y;  // width * height of its object
        uint8_t u = 128, v = 128;
    };

    void drawObject(const ObjectSpec& o, const Texture& tex, double t, int bias, uint64_t index, Planes& out) const;
    const int8_t* noiseRow(uint64_t index, int row) const;

    SceneSpec mSpec;
    int64_t mCount = 0;
    std::vector<uint8_t> mBgY, mBgU, mBgV;
    std::vector<int8_t> mNoise;  // kNoiseLength values, then one row of wrap-around
    std::vector<Texture> mTextures;
};

}  // namespace csdksim
