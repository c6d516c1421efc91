/*
 * Classifies objects one-against-the-rest: one SubClassifier per class name (the noise class never
 * gets one) and one ObjectInfo vote record per object id. process() picks the grey image,
 * createObjFeatureMap() computes features for each usable object, runs every sub-classifier, adds
 * the answers to the object's histogram and writes the chosen label and normalised confidences
 * back onto the object. cleanObjects() then erases records of objects that are gone or no longer
 * tracked, handing their data to insertData while collecting. A class is named only when the
 * histogram total reaches 2 and its score leads the runner-up by at least 0.1.
 */
#include "SvmClassifier.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "FrameNames.h"

namespace {

// kUnknown collects votes where no sub-classifier answered +1; kNone is computeClassID's answer
// when no class stands out.
const zutl::String kUnknown("unknown");
const zutl::String kNone("none");
const uint32_t kGrey = 2;

// Adds amount to the score of name (the amount itself for a new name).
void addScore(zusl::StringMap<zutl::Double>& scores, const zutl::String& name, double amount)
{
    auto it = scores.find(name);
    if (it == scores.end())
        scores.insert(name, zutl::Double(amount));
    else
        it->second.setValue(it->second.getValue() + amount);
}

// LIBSVM reports training progress on standard output, which the programs
// use for their log lines: its printing goes nowhere.
void quietLibsvm(const char*) {}

}  // namespace

ObjectInfo::ObjectInfo() : total(0.0), known(false), sampleTaken(false), votes(0) {}

ObjectInfo::~ObjectInfo() {}

SvmClassifier::SvmClassifier()
    : mLogger(nullptr),
      mMinClassConfidence(-1.0),
      mCollectingBackground(false),
      mBackgroundFrames(0),
      mSamplesFullWarned(false)
{
    // LIBSVM's print function is process-wide, so this silences its output for every LIBSVM user
    // in the program.
    svm_set_print_string_function(quietLibsvm);
}

SvmClassifier::SvmClassifier(const zusl::Set<zutl::String>& classNames) : SvmClassifier()
{
    // The number 1 passed on is unused by SubClassifier.
    for (const zutl::String& name : classNames)
        if (name != kNoiseClass)
            mSubClassifiers.emplace(name, SubClassifier(name, 1));
}

SvmClassifier::~SvmClassifier() {}

bool SvmClassifier::log(zutl::LogType level, const zutl::String& text)
{
    return mLogger != nullptr && mLogger->log(level, text);
}

bool SvmClassifier::setEnabledFeatures(const std::vector<int32_t>& ids)
{
    // An empty list is refused and keeps the old ranges; otherwise every range is rebuilt, losing
    // any bounds set before, and swapped in only once complete.
    if (ids.empty())
        return false;
    std::vector<svm_range> ranges;
    ranges.reserve(ids.size());
    for (int32_t id : ids)
        ranges.push_back(svm_range{id, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()});
    mFeatureRanges.swap(ranges);
    return true;
}

bool SvmClassifier::setModel(const ClassificationModel& model)
{
    // A noise-class model is accepted but never stored.
    if (model.name == kNoiseClass)
        return true;
    SvmModel svm;
    // A payload that cannot be read returns false before any sub-classifier is created; a known
    // name has its model overwritten.
    try {
        model.data.peek(svm);
    } catch (...) {
        return false;
    }
    auto it = mSubClassifiers.find(model.name);
    if (it == mSubClassifiers.end())
        it = mSubClassifiers.emplace(model.name, SubClassifier(model.name, 1)).first;
    it->second.setModel(svm);
    return true;
}

void SvmClassifier::clearModels() { mSubClassifiers.clear(); }

ClassificationModel SvmClassifier::getModel(const zutl::String& className) const
{
    auto it = mSubClassifiers.find(className);
    if (it == mSubClassifiers.end())
        return ClassificationModel(zutl::String());
    const SvmModel& svm = it->second.getSubModel().mModel;
    return ClassificationModel(zutl::String("SVM"), className, svm, svm.isValid());
}

zusl::Set<zutl::String> SvmClassifier::getClassNames() const
{
    zusl::Set<zutl::String> names;
    for (const auto& entry : mSubClassifiers)
        names.insert(entry.first);
    return names;
}

bool SvmClassifier::process(ProcessFrame& frame, bool collect)
{
    // Scale 1.0 reads Native, any other NativeScaled; without its grey plane the frame is refused
    // before cleanObjects, so no record is erased that frame.
    const zutl::String& imageName = frame.getScale() == 1.0 ? FrameImage::Native : FrameImage::NativeScaled;
    if (!frame.isImageSet(imageName, kGrey))
        return false;
    if (!frame.getObjects().empty())
        createObjFeatureMap(frame, imageName, collect);
    // Frames count only while collecting with a background collection running; once the count
    // passes kBackgroundFrames, the slots are handed over and the background collection ends.
    if (collect && mCollectingBackground && ++mBackgroundFrames > kBackgroundFrames) {
        handOverBackgroundSlots();
        mCollectingBackground = false;
        mBackgroundSlots.clear();
    }
    // Runs even with no objects, so an empty frame erases every record.
    return cleanObjects(frame.getObjects(), collect);
}

bool SvmClassifier::getClassScore(const ObjectFeatures& features, zusl::StringMap<zutl::Double>& scores) const
{
    scores.clear();
    if (mSubClassifiers.empty())
        return false;
    // Only sub-classifiers with valid model data score; false when none do.
    for (const auto& entry : mSubClassifiers)
        if (entry.second.getSubModel().mModel.isValid())
            scores[entry.first] = zutl::Double(static_cast<double>(entry.second.getClassScore(features)));
    return !scores.empty();
}

bool SvmClassifier::classify(const Object&, const ObjectFeatures& features)
{
    for (auto& entry : mSubClassifiers)
        entry.second.setResults(features);
    return true;
}

bool SvmClassifier::createObjFeatureMap(ProcessFrame& frame, const zutl::String& imageName, bool collect)
{
    ObjectMap& objects = frame.getObjects();
    if (objects.empty())
        return false;
    const zuil::FlatImage<1>& grey = frame.getMultiImage(imageName).getFlatGray();
    const zutl::ElapsedTime position = frame.getPosition();
    const zuil::FlatImage<1>* processed = frame.isImageSet(FrameImage::Processed, kGrey)
                                              ? &frame.getMultiImage(FrameImage::Processed).getFlatGray()
                                              : nullptr;
    const zuil::FlatImage<1>* stationary = frame.isImageSet(FrameImage::StationaryProcessed, kGrey)
                                               ? &frame.getMultiImage(FrameImage::StationaryProcessed).getFlatGray()
                                               : nullptr;

    ObjectFeatures features;
    for (auto& entry : objects) {
        Object& object = entry.second;
        const bool isStatic = object.mClassName == ObjectClass::Static;
        // A merged blob or a young static object would teach the wrong shape.
        if (collect && (object.getMergeListSize() != 0 ||
                        (isStatic && static_cast<double>(object.age().mMilliseconds) / 1000.0 < 2.0)))
            continue;
        // Static objects use the stationary mask and moving ones the processed mask; any other
        // class, or a missing mask image, skips the object.
        const zuil::FlatImage<1>* mask =
            isStatic ? stationary : (object.mClassName == ObjectClass::Moving ? processed : nullptr);
        if (mask == nullptr)
            continue;
        // A new record is not yet known, so its confidences stay empty on the object's first
        // frame.
        ObjectInfo& info = findObjectInfo(static_cast<int32_t>(object.mId));

        // A settled object keeps its class without new features or votes.
        if (mMinClassConfidence != -1.0 && info.total >= 12.0) {
            const zutl::String cls = computeClassID(info);
            zusl::StringMap<zutl::Double> confidences = getNormalizedConfidences(info);
            auto found = confidences.find(cls);
            const double c = found != confidences.end() ? found->second.getValue() : 0.0;
            if (c >= mMinClassConfidence) {
                if (!cls.empty())
                    object.mClassLabels.insert(cls.toLower());
                object.mClassConfidences = confidences;
                continue;
            }
        }

        // When features cannot be set, no vote is added, but label and confidences are still
        // refreshed from earlier votes.
        const bool filled = features.setFeatures(grey, *mask, object, position, isStatic, info);
        if (filled) {
            for (auto& sub : mSubClassifiers)
                sub.second.setResults(features);
            updateClassHistogram(info);
        }
        const zutl::String cls = computeClassID(info);
        if (!cls.empty())
            object.mClassLabels.insert(cls.toLower());
        object.mClassConfidences = getNormalizedConfidences(info);
        if (filled && collect)
            collectPatch(info, object, frame, imageName, features);
    }
    return true;
}

ObjectInfo& SvmClassifier::findObjectInfo(int32_t id)
{
    auto it = mObjectInfos.find(id);
    if (it != mObjectInfos.end()) {
        it->second.known = true;
        return it->second;
    }
    return mObjectInfos.emplace(id, ObjectInfo()).first->second;
}

bool SvmClassifier::cleanObjects(const ObjectMap& objects, bool collect)
{
    // Records whose object is absent or below Tracked are flushed to insertData while collecting,
    // then erased.
    for (auto it = mObjectInfos.begin(); it != mObjectInfos.end();) {
        const Object* object = objects.findObject(static_cast<uint32_t>(it->first));
        if (object == nullptr || object->mState < Object::Tracked) {
            if (collect)
                insertData(it->first, it->second.data, false);
            it = mObjectInfos.erase(it);
        } else {
            ++it;
        }
    }
    if (!collect)
        return true;
    // Merged objects, and statics older than 15 seconds, give their data once more while
    // collecting; sampleTaken keeps this pass from repeating it for the same record.
    const zutl::ElapsedTime longStay = zutl::ElapsedTime::fromSeconds(15.0);
    for (const auto& entry : objects) {
        const Object& object = entry.second;
        if (object.getMergeListSize() < 1 && !(object.mClassName == ObjectClass::Static && object.age() > longStay))
            continue;
        auto it = mObjectInfos.find(static_cast<int32_t>(object.mId));
        if (it != mObjectInfos.end() && !it->second.sampleTaken) {
            it->second.sampleTaken = true;
            insertData(it->first, it->second.data, false);
        }
    }
    return true;
}

void SvmClassifier::updateClassHistogram(ObjectInfo& info)
{
    // Each +1 sub-classifier adds its positive probability to its own class; when none answers +1,
    // unknown gets the mean negative probability over all sub-classifiers. Example: three -1
    // answers at 0.9, 0.6 and 0.9 add 0.8 to unknown and to total.
    if (mSubClassifiers.empty())
        return;
    float negativeSum = 0.0f;
    bool positive = false;
    for (const auto& entry : mSubClassifiers) {
        const SubClassifier& sub = entry.second;
        if (sub.getLastLabel() > 0) {
            const double c = static_cast<double>(sub.getPositiveConfidence());
            addScore(info.classScores, entry.first, c);
            info.total += c;
            positive = true;
        } else {
            negativeSum += sub.getNegativeConfidence();
        }
    }
    if (!positive) {
        const double m = static_cast<double>(negativeSum / static_cast<float>(mSubClassifiers.size()));
        addScore(info.classScores, kUnknown, m);
        info.total += m;
    }
    // One vote per update, whichever classes received scores.
    ++info.votes;
}

zutl::String SvmClassifier::computeClassID(const ObjectInfo& info) const
{
    // Example: scores 1.5 and 0.6, total 2.1, margin 0.9, so the first class is chosen; scores
    // 1.05 and 1.0 give margin 0.05 and kNone.
    if (info.classScores.empty() || info.total < 2.0)
        return kNone;
    // Starts below any score; with a single class the runner-up stays at this value and the margin
    // test passes.
    double best = -2147483648.0;
    double second = -2147483648.0;
    const zutl::String* bestName = nullptr;
    for (const auto& entry : info.classScores) {
        const double score = entry.second.getValue();
        if (score > best) {
            second = best;
            best = score;
            bestName = &entry.first;
        } else if (score > second) {
            second = score;
        }
    }
    if (bestName != nullptr && best - second >= 0.1)
        return *bestName;
    return kNone;
}

zusl::StringMap<zutl::Double> SvmClassifier::getNormalizedConfidences(const ObjectInfo& info) const
{
    zusl::StringMap<zutl::Double> confidences;
    // Empty until the object's record has been found again on a later frame and total reaches 2.
    if (!info.known || info.total < 2.0)
        return confidences;
    for (const auto& entry : info.classScores) {
        // Square root of the mean score per vote: 3.2 over 4 votes gives the square root of 0.8,
        // about 0.894.
        const double value = info.votes != 0 ? std::sqrt(entry.second.getValue() / info.votes) : 0.0;
        confidences.insert(entry.first, zutl::Double(value));
    }
    return confidences;
}
