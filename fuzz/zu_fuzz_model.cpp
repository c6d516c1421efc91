// The model reader: model files come from the camera's html folder, so the
// SvmModel form must be refused or read soundly whatever it holds, and an
// accepted machine must predict without reading outside its arrays.
#include <climits>
#include <cstring>
#include <vector>

#include "ClassificationModel.h"
#include "ObjectFeatures.h"
#include "SubClassifier.h"
#include "SvmClassifier.h"
#include "SvmModel.h"
#include "zu_fuzz_checks.h"
#include "zu_fuzz_record.h"

namespace {

// Feature records that reach every scaling case: defaults, the extremes of
// the slot range and a histogram taken from the input's last bytes.
std::vector<ObjectFeatures> probes(const uint8_t* data, size_t size)
{
    std::vector<ObjectFeatures> records(3);
    for (int32_t& v : records[1].mHistogram)
        v = INT_MAX;
    records[1].mHistogram[1] = INT_MIN;
    for (size_t i = 0; i < ObjectFeatures::kHistogramSlots && i < size; ++i)
        records[2].mHistogram[i] = static_cast<int8_t>(data[size - 1 - i]) * 1000;
    return records;
}

const char* predictWith(const SvmModel& model, const uint8_t* data, size_t size)
{
    SubClassifier sub(zutl::String("fuzz"), 1);
    sub.setModel(model);
    for (const ObjectFeatures& features : probes(data, size)) {
        sub.setResults(features);
        const float positive = sub.getPositiveConfidence();
        const float score = sub.getClassScore(features);
        if (model.isValid() && (positive < 0.0f || positive > 1.0f || score < 0.0f || score > 1.0f))
            return "a probability outside 0..1";
    }
    return nullptr;
}

// An SvmModel form.
const char* checkSvmModel(const uint8_t* data, size_t size)
{
    const uint32_t length = zufuzz::clampLength(size);
    SvmModel model;
    uint32_t used = 0;
    try {
        used = model.fromBin(data, length);
    } catch (const zutl::Exception&) {
        return nullptr;  // refused
    }
    if (used > length)
        return "fromBin answered more bytes than it was given";
    if (model.isValid()) {
        // A machine holding data writes back exactly the bytes it read.
        std::vector<uint8_t> out(model.getBinLength());
        if (model.getBinLength() != used || model.toBin(out.data()) != used || memcmp(out.data(), data, used) != 0)
            return "an accepted model does not write back the bytes it read";
    } else if (const char* problem = zufuzz::checkWrittenForm(model)) {
        return problem;
    }
    return predictWith(model, data, size);
}

// A model record as a model file holds it, installed in a classifier.
const char* checkClassificationModel(const uint8_t* data, size_t size)
{
    const uint32_t length = zufuzz::clampLength(size);
    ClassificationModel record;
    try {
        if (record.fromBin(data, length) > length)
            return "fromBin answered more bytes than it was given";
    } catch (const zutl::Exception&) {
        return nullptr;
    }
    if (const char* problem = zufuzz::checkWrittenForm(record))
        return problem;
    SvmClassifier classifier;
    classifier.setEnabledFeatures({10, 11, 12});
    if (!classifier.setModel(record))
        return nullptr;
    zusl::StringMap<zutl::Double> scores;
    for (const ObjectFeatures& features : probes(data, size)) {
        classifier.classify(Object(), features);
        ObjectInfo info;
        classifier.updateClassHistogram(info);
        classifier.getClassScore(features, scores);
    }
    const ClassificationModel back = classifier.getModel(record.name);
    return zufuzz::checkWrittenForm(back);
}

}  // namespace

const char* zuFuzzModel(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    return (data[0] & 1) == 0 ? checkSvmModel(data + 1, size - 1) : checkClassificationModel(data + 1, size - 1);
}
