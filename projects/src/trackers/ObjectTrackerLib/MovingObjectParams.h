// MovingObjectParams: the parameter set of a moving-object detector stage
// (type and name "MovingObjectDetector"): frame-differencing and background
// sensitivities, image-queue lengths, the morphology kernel, the object
// filter, exclusion zones, shadow removal and the noise filter, with their
// binary and XML forms (carried inside a ProcessParams), and the conversions
// between the sensitivities and the thresholds of the detection core.
//
// The camera programs build no such stage; they use the static conversion
// getBackgroundThreshold to set their background threshold table.
// A value; one thread at a time.
#pragma once

#include <cstdint>

#include "ProcessParams.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zusl_MemIOStream.h"
#include "zutl_Double.h"
#include "zutl_String.h"

class MovingObjectParams : public ProcessParams {
public:
    MovingObjectParams();
    ~MovingObjectParams() override;

    // Background threshold t (0.5 .. 1.0) from a sensitivity s (0 .. 1):
    // 0.5 below 0, 1.0 from 1 on, (s - 0.5) * 0.2 + 0.9 from 0.5 on, else
    // 2 * (s * 0.39999998) + 0.5; single precision. 0 gives 0.5, 0.25 0.7,
    // 0.5 0.9, 0.75 0.95.
    static float getBackgroundThreshold(float sensitivity);
    // The inverse: 0 below 0.5, 1.0 from 1 on, (t - 0.9) / 0.2 + 0.5 from 0.9
    // on, else (t - 0.5) / 0.79999995.
    static float normalizeSensitivity(float threshold);
    // Frame-differencing sensitivity of a difference threshold: 0 from 75 on,
    // 1 up to 10, else (x - 10) / -65 + 1.
    float sensitivityFromThreshold(uint32_t threshold) const;
    // image-q-len from a frame rate: the rate rounded (halves away from 0),
    // divided by 5, plus 1, at least 2; stored and answered.
    int32_t setImageQLenFromFps(double fps);

    // Sixteen records: motion-sensitivity, sensitivity, cs-thresh,
    // image-q-len, skipped-frames, object-filter width and height,
    // gradient-multiplier, kernel type, width and height, exclusion-zones,
    // shadow-removal, filter-noise level, columns and rows.
    zusl::MemIOStream binSerialize() const override;
    // False for an empty stream or a record of the wrong type or length
    // (the values read before it keep their new values).
    bool binUnserialize(zusl::MemIOStream& stream) override;
    // One line per value (see the .cpp for the exact lines).
    zutl::String xmlSerialize() const override;
    // Reads the elements it knows; empties the zones and resets the
    // multiplier, noise level and shadow removal first. False only when
    // there is no document.
    bool xmlUnserialize(const zutl::String& text) override;

    zutl::Double mMotionSensitivity;                     // motion-sensitivity, 0.5
    int32_t mImageQLen;                                  // image-q-len, 3
    int32_t mSkippedFrames;                              // skipped-frames, 4
    bool mShadowRemoval;                                 // shadow-removal, false
    zusl::List<zuml::Polygon2D<float>> mExclusionZones;  // exclusion-zones
    int16_t mKernelType;                                 // kernel type: 1 "Ellipse", 0 "Square"
    int32_t mFilterNoiseLevel;                           // filter-noise level 0..4 (off .. auto), 4
    int32_t mObjectFilterWidth;                          // object-filter width, 11
    int32_t mObjectFilterHeight;                         // object-filter height, 11
    zutl::Double mGradientMultiplier;                    // gradient-multiplier, 1.0
    int32_t mKernelWidth;                                // kernel width, 11
    int32_t mKernelHeight;                               // kernel height, 11
    zutl::Double mCsThresh;                              // cs-thresh, -1.0
    int32_t mFilterNoiseColumns;                         // filter-noise columns, 2
    int32_t mFilterNoiseRows;                            // filter-noise rows, 2
    zutl::Double mSensitivity;                           // sensitivity (background), 0.5
};
