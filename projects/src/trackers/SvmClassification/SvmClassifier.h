// SvmClassifier: the engine of the classification stage. It holds one
// SubClassifier per class name (ordered by byte-wise name comparison; every
// loop runs in that order) and, per tracked object, a vote record
// (ObjectInfo) that accumulates the sub-classifiers' answers frame after
// frame. Each frame it computes the feature record of every "Moving" or
// "Static" object whose mask image the frame holds, lets every
// sub-classifier predict on it, adds the answers to the object's votes and
// writes the winning class name (lower case) and the per-class confidences
// into the object.
//
// Class names of the votes: "unknown" collects the frames in which no class
// answered positive; "none" is the answer while no class wins; "zu-noise"
// names the background, which never gets a sub-classifier.
//
// Gathering training samples is not done here yet: the collect flag of
// process() and createObjFeatureMap() is accepted and changes nothing, and
// the sample list stays empty.
//
// No lock: the stage calls everything from the frame pipeline's thread.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ClassificationModel.h"
#include "ObjectFeatures.h"
#include "ObjectMap.h"
#include "ProcessFrame.h"
#include "SubClassifier.h"
#include "SvmModel.h"
#include "TrainingData.h"
#include "zuil_FlatImage.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zusl_Set.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

// One object's track data for training: a colour crop and a feature record
// per collected frame (same order), the track's montage and its age.
struct DataUnit {
    zuil::FlatImage<4> montage;
    zusl::List<zuil::FlatImage<4>> patches;
    zusl::List<ObjectFeatures> features;
    zutl::ElapsedTime age;
};

// The vote record of one object. Copied member by member, deeply.
class ObjectInfo {
public:
    ObjectInfo();
    ObjectInfo(const ObjectInfo&) = default;
    ObjectInfo& operator=(const ObjectInfo&) = default;
    virtual ~ObjectInfo();

    // Accumulated confidence per class name ("unknown" included).
    zusl::StringMap<zutl::Double> classScores;
    // Sum of every amount ever added to the class scores.
    double total;
    DataUnit data;
    // Set each time the record is looked up again in a later frame.
    bool known;
    bool sampleTaken;
    // Frames that added to the class scores.
    uint32_t votes;
};

class SvmClassifier {
public:
    typedef std::map<zutl::String, SubClassifier> SubClassifierMap;
    typedef std::map<int32_t, ObjectInfo> ObjectInfoMap;

    SvmClassifier();
    // A sub-classifier for every name but "zu-noise".
    explicit SvmClassifier(const zusl::Set<zutl::String>& classNames);
    virtual ~SvmClassifier();

    // Through the logger when one is set; false without one.
    virtual bool log(zutl::LogType level, const zutl::String& text);

    // False, nothing changed, for an empty list; otherwise one range per id
    // with nothing seen yet (minimum INT32_MAX, maximum INT32_MIN).
    bool setEnabledFeatures(const std::vector<int32_t>& ids);
    // Installs the SvmModel of the record's first data record under the
    // record's name; "zu-noise" is accepted and ignored. False, nothing
    // changed, when the data does not begin with an SvmModel record.
    bool setModel(const ClassificationModel& model);
    void clearModels();
    // The class's record: type "SVM", the class name, its SvmModel as the one
    // data record, valid when that model holds data. An empty record for an
    // unknown class.
    ClassificationModel getModel(const zutl::String& className) const;
    zusl::Set<zutl::String> getClassNames() const;

    // Classifies one frame ("Native Image" at scale 1.0, else
    // "Native-Scaled"); false when the frame lacks that image in grey.
    bool process(ProcessFrame& frame, bool collect);
    // The probability of every class whose model holds data; false when
    // there is none.
    bool getClassScore(const ObjectFeatures& features, zusl::StringMap<zutl::Double>& scores) const;
    // Lets every sub-classifier predict on the features; true.
    bool classify(const Object& object, const ObjectFeatures& features);

    // The steps of process().
    bool createObjFeatureMap(ProcessFrame& frame, const zutl::String& imageName, bool collect);
    ObjectInfo& findObjectInfo(int32_t id);
    // Drops the vote record of every object that is gone or below state 3.
    bool cleanObjects(const ObjectMap& objects, bool collect);
    void updateClassHistogram(ObjectInfo& info);
    zutl::String computeClassID(const ObjectInfo& info) const;
    zusl::StringMap<zutl::Double> getNormalizedConfidences(const ObjectInfo& info) const;

    // Takes every collected sample out, in order.
    zusl::List<TrainingData> extractTrainingData();

    const SubClassifierMap& getSubClassifiers() const { return mSubClassifiers; }
    const ObjectInfoMap& getObjectInfos() const { return mObjectInfos; }
    const std::vector<svm_range>& getFeatureRanges() const { return mFeatureRanges; }

    // Set directly by the stage's setLogger; not owned.
    zutl::Logger* mLogger;
    // -1.0 (none) until the pipeline sets it: an object whose votes total at
    // least 12 and whose winning class reached it is no longer classified.
    double mMinClassConfidence;

private:
    ObjectInfoMap mObjectInfos;
    zusl::List<TrainingData> mSamples;
    SubClassifierMap mSubClassifiers;
    std::vector<svm_range> mFeatureRanges;
};
