// Helpers of the classification tests: synthetic stripe images, frames with
// one tracked object, hand-made machines whose answer is fixed, and a tiny
// model trained by LIBSVM itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <libsvm/svm.h>

#include "Object.h"
#include "ObjectFeatures.h"
#include "ProcessFrame.h"
#include "SvmModel.h"
#include "TrainingData.h"
#include "zu_image.h"
#include "zu_memory_logger.h"
#include "zuml_BoundingBox.h"
#include "zusl_List.h"
#include "zutl_ElapsedTime.h"
#include "zutl_TimeStamp.h"

namespace zutest {

// A grey image of width x height filled with level, and stripes of two
// pixels (dark, dark, bright, bright) of the two levels inside the box:
// vertical stripes when vertical, else horizontal ones.
inline void paintStripes(zu_image& img, uint32_t width, uint32_t height, const zuml::BoundingBox<int>& box,
                         bool vertical, uint8_t dark = 40, uint8_t bright = 200, uint8_t level = 120)
{
    zu_resize_image(&img, width, height, 1, level);
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const int phase = vertical ? x : y;
            img.data[static_cast<size_t>(y) * width + static_cast<uint32_t>(x)] = (phase / 2) % 2 ? bright : dark;
        }
}

// The histogram record of a whole stripe image under an all-255 mask.
inline ObjectFeatures stripeFeatures(uint32_t side, bool vertical, uint8_t dark = 40, uint8_t bright = 200)
{
    zu_image grey{}, mask{};
    paintStripes(grey, side, side, zuml::BoundingBox<int>(0, 0, static_cast<int>(side), static_cast<int>(side)),
                 vertical, dark, bright);
    zu_resize_image(&mask, side, side, 1, 255);
    ObjectFeatures features;
    features.generateFeatures(grey, mask);
    zu_free_image(&grey);
    zu_free_image(&mask);
    return features;
}

// A "Moving" object in state 3 whose newest box is box, seen from 0 ms to
// ageMs.
inline Object movingObject(uint32_t id, const zuml::BoundingBox<int>& box, int64_t ageMs = 2000,
                           const char* className = "Moving")
{
    Object object{zutl::String(className)};
    object.mId = id;
    object.mState = 3;
    object.insert(box, zusl::List<zutl::Integer>(), zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(1000000)));
    object.insert(box, zusl::List<zutl::Integer>(),
                  zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(1000000 + ageMs)));
    return object;
}

// Fills a frame with the grey "Native Image", a "Processed Image" mask that
// is 255 inside the object's box (grown by 3) and 0 elsewhere, and the object.
inline void stageFrame(ProcessFrame& frame, const zu_image& grey, const Object& object, int64_t position)
{
    frame.clear();
    frame.setImage("Native Image", grey, 2);
    zu_image mask{};
    zu_resize_image(&mask, grey.width, grey.height, 1, 0);
    zuml::BoundingBox<int> box;
    object.newest(box);
    for (int y = box.y - 3; y < box.y + box.height + 3; ++y)
        for (int x = box.x - 3; x < box.x + box.width + 3; ++x)
            if (x >= 0 && y >= 0 && x < static_cast<int>(grey.width) && y < static_cast<int>(grey.height))
                mask.data[static_cast<size_t>(y) * grey.width + static_cast<uint32_t>(x)] = 255;
    frame.setImage("Processed Image", mask, 2);
    zu_free_image(&mask);
    frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)), zutl::ElapsedTime(position));
    frame.getObjects()[zutl::Integer(static_cast<int32_t>(object.mId))] = object;
}

// A hand-made two-class machine (one support vector, linear kernel) whose
// probability of its first label is p for every input: probA 0 makes
// LIBSVM's sigmoid ignore the decision value.
inline SvmModel constantModel(const zutl::String& name, int firstLabel, double p,
                              const std::vector<svm_range>& ranges = {{10, 0, 100}})
{
    const size_t F = ranges.size();
    std::vector<svm_node> sv(F + 1);
    for (size_t k = 0; k < F; ++k)
        sv[k] = svm_node{ranges[k].id, 0.5};
    sv[F] = svm_node{-1, 0.0};
    svm_node* rows[1] = {sv.data()};
    double coef[1] = {1.0};
    double* coefRows[1] = {coef};
    double rho[1] = {0.0};
    double probA[1] = {0.0};
    double probB[1] = {std::log(1.0 / p - 1.0)};
    int labels[2] = {firstLabel, -firstLabel};
    int counts[2] = {1, 0};
    int weightLabels[2] = {1, -1};
    double weights[2] = {2.0, 1.0};
    svm_model m{};
    m.param.svm_type = C_SVC;
    m.param.kernel_type = LINEAR;
    m.param.degree = 3;
    m.param.gamma = 0.5;
    m.param.cache_size = 100;
    m.param.eps = 0.001;
    m.param.C = 1;
    m.param.nr_weight = 2;
    m.param.weight_label = weightLabels;
    m.param.weight = weights;
    m.param.nu = 0.5;
    m.param.p = 0.1;
    m.param.shrinking = 1;
    m.param.probability = 1;
    m.nr_class = 2;
    m.l = 1;
    m.SV = rows;
    m.sv_coef = coefRows;
    m.rho = rho;
    m.probA = probA;
    m.probB = probB;
    m.label = labels;
    m.nSV = counts;
    return SvmModel(m, ranges, name);
}

inline void quietLibsvm(const char*) {}

// count feature records whose ids 10..21 lie around base (spread 0..9,
// varied by seed).
inline zusl::List<ObjectFeatures> spreadRecords(int32_t base, int count, int seed = 0)
{
    zusl::List<ObjectFeatures> list;
    for (int i = 0; i < count; ++i) {
        ObjectFeatures f;
        for (int k = 0; k < 12; ++k)
            f.mHistogram[k] = base + (seed + 7 * i + 3 * k) % 10;
        list.push_back(f);
    }
    return list;
}

// A training sample of the class (empty: unnamed) holding the records.
inline TrainingData trainingSample(const char* className, const zusl::List<ObjectFeatures>& records)
{
    return TrainingData(&records, 0, className, zutl::TimeStamp(1700000000, 0, true));
}

// Trains a two-class RBF machine with probability estimates on rows made
// from stripe records: vertical stripes +1, horizontal -1, a negative row
// first (so the machine's first label is -1). ranges gets ids 10..21 with
// the minimum and maximum seen over the rows.
inline SvmModel trainStripeModel(const zutl::String& name, std::vector<svm_range>& ranges)
{
    svm_set_print_string_function(quietLibsvm);
    std::vector<ObjectFeatures> records;
    std::vector<double> labels;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t side = 16 + 2 * i;
        const uint8_t dark = static_cast<uint8_t>(30 + 3 * i);
        records.push_back(stripeFeatures(side, false, dark));
        labels.push_back(-1);
        records.push_back(stripeFeatures(side + 1, true, dark));
        labels.push_back(+1);
    }
    ranges.clear();
    for (int32_t id = 10; id <= 21; ++id) {
        svm_range r{id, INT32_MAX, INT32_MIN};
        for (const ObjectFeatures& f : records) {
            r.min = std::min(r.min, f.getFeatureVal(id));
            r.max = std::max(r.max, f.getFeatureVal(id));
        }
        ranges.push_back(r);
    }
    const size_t F = ranges.size();
    std::vector<std::vector<svm_node>> rows(records.size(), std::vector<svm_node>(F + 1));
    std::vector<svm_node*> rowPointers;
    for (size_t i = 0; i < records.size(); ++i) {
        for (size_t k = 0; k < F; ++k) {
            const float d = static_cast<float>(ranges[k].max - ranges[k].min);
            const float v = static_cast<float>(records[i].getFeatureVal(ranges[k].id) - ranges[k].min);
            rows[i][k] = svm_node{ranges[k].id, d > 0.0f ? static_cast<double>(2.0f * v / d - 1.0f) : 0.0};
        }
        rows[i][F] = svm_node{-1, 0.0};
        rowPointers.push_back(rows[i].data());
    }
    svm_problem problem{static_cast<int>(records.size()), labels.data(), rowPointers.data()};
    int weightLabels[2] = {1, -1};
    double weights[2] = {1.0, 1.0};
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.5;
    param.cache_size = 100;
    param.eps = 0.001;
    param.C = 8;
    param.nr_weight = 2;
    param.weight_label = weightLabels;
    param.weight = weights;
    param.shrinking = 1;
    param.probability = 1;
    std::srand(7);
    svm_model* trained = svm_train(&problem, &param);
    SvmModel model(*trained, ranges, name);
    svm_free_and_destroy_model(&trained);
    return model;
}

}  // namespace zutest
