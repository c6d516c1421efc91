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
// Collection: while collect is set, every classified object also keeps a
// colour crop and a copy of its feature record per frame (at most
// kMaxTrackFrames); when the object leaves, or once when it merges or stays
// static for more than 15 s, its track becomes a TrainingData sample (label
// 0, no class name, a montage of up to ten crops) in the collected samples
// (at most kMaxSamples; later ones are dropped with one WARN until the list
// is taken). Background collection only counts frames: nothing fills its
// slots, so ending it makes no sample.
//
// Training: setSVMStruct() makes one sub-classifier per named class of the
// samples and fills every one's problem with all feature records, scaled to
// [-1, 1] over the samples' ranges and labelled +1 for its own class, -1 for
// the others ("zu-noise" is background: always -1, no model); trainSVM()
// then searches C and gamma of each class's RBF machine on a fixed grid by
// 5-fold cross validation and trains it with the best pair. Training
// replaces the sub-classifiers and feature ranges in place. It reseeds
// nothing: LIBSVM's shuffles draw from the process's rand().
//
// No lock: the stage calls everything from one thread at a time; training
// and sample hand-over must not run while a frame is being classified.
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
#include "Training.h"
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

    // Collected frames kept per object, and samples kept in all.
    static constexpr size_t kMaxTrackFrames = 300;
    static constexpr size_t kMaxSamples = 1000;
    // Empty vote records made by startBkgCollection, and the frames a
    // background collection lasts.
    static constexpr size_t kBackgroundSlots = 24;
    static constexpr uint32_t kBackgroundFrames = 12;
    // The class of background samples: the negative side of every model,
    // with no model of its own.
    static inline const zutl::String kNoiseClass{"zu-noise"};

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
    // Drops the vote record of every object that is gone or below state Tracked.
    bool cleanObjects(const ObjectMap& objects, bool collect);
    void updateClassHistogram(ObjectInfo& info);
    zutl::String computeClassID(const ObjectInfo& info) const;
    zusl::StringMap<zutl::Double> getNormalizedConfidences(const ObjectInfo& info) const;

    // ---- collection ----
    // Takes every collected sample out, in order.
    zusl::List<TrainingData> extractTrainingData();
    // Makes a sample from a track (background: no length checks, text
    // "zu-noise"). The data is trimmed and cleaned in place, not emptied.
    // True when a sample was made or the track was too short to try; false
    // when too few records survive cleaning, the data has no feature record
    // or the sample list is full.
    bool insertData(int32_t id, DataUnit& data, bool background);
    // Cuts floor(5 %) of the feature records and patches at both ends.
    void trimTrainObjectTracks(DataUnit& data);
    // Drops records (and their patches) whose feature 2 lies more than half
    // its median away from the median; the records left. 0, nothing
    // changed, without records.
    int32_t sanitizeData(DataUnit& data);
    // A 60-pixel strip of at most ten equal tiles (the patches' median width
    // at height 60), each followed by 2 pixels of gap, the patches spread
    // evenly. False for fewer than two patches or a strip that cannot be
    // made. The two numbers are not used.
    bool createMontage(zuil::FlatImage<4>& montage, const zusl::List<zuil::FlatImage<4>>& patches, int32_t id,
                       int32_t ageUnits);
    // Starts a background collection (24 empty slots) unless one was
    // counted since the last stop.
    void startBkgCollection();
    // Ends it without a sample and resets the count.
    void stopBkgCollection();
    // Every slot holding more than one patch becomes a background sample.
    void insertBkgPatchesToTrainData();
    // Does nothing.
    void generateBkgTrainPatches(ProcessFrame& frame, const zutl::String& imageName);
    // While fewer than two background frames were counted: a table of
    // 2 ceil(height / 2) rows of 2 ceil(width / 2) numbers, each 2 x 2 block
    // sharing one, numbered row by row from 0.
    void initGridIndices(uint32_t width, uint32_t height);

    bool isCollectingBackground() const { return mCollectingBackground; }
    uint32_t getBackgroundFrameCount() const { return mBackgroundFrames; }
    const std::vector<ObjectInfo>& getBackgroundSlots() const { return mBackgroundSlots; }
    const std::vector<std::vector<uint32_t>>& getGridIndices() const { return mGridIndices; }
    const zusl::List<TrainingData>& getTrainingData() const { return mSamples; }

    // ---- training ----
    // Builds every class's training problem from the named samples; false
    // (sub-classifiers unchanged) for fewer than 30 rows or fewer than two
    // class names. A named sample whose features do not begin with a
    // feature list raises the stream's type-mismatch exception.
    bool setSVMStruct(const zusl::List<TrainingData>& samples, const std::vector<int32_t>& enabledIds);
    // Trains every class in name order, reporting progress to the listener
    // (may be null) and collecting a text report; false at the first class
    // that fails.
    bool trainSVM(Training::Listener* listener, zutl::String& report);
    // The feature records of the named samples; 0 for fewer than two names.
    int32_t totalTrainingElements(const zusl::List<TrainingData>& samples) const;
    // Widens the feature ranges to every value of the named samples and
    // warns on standard output of a range narrower than 1. True.
    bool setFeatureRange(const zusl::List<TrainingData>& samples);
    // One training row: node k the k-th range's id and its scaled value, the
    // last node the terminator. True.
    bool makeTrainingElement(std::vector<svm_node>& nodes, const ObjectFeatures& features) const;
    // The grid search of one class; false when a side has no row or the
    // best F-measure stays below 10.
    bool findOptimalParams(const SubClassifier& sub, float& C, float& gamma, float& accuracy, float& w,
                           zutl::String& report) const;
    // LIBSVM parameters from an option text ("-c 8 -b 1 -g 0.5 -w 3"):
    // defaults (C-SVC, RBF), then the options. parameter must be zeroed or
    // come from an earlier call: its weight arrays are released first
    // (svm_destroy_param releases the last ones). False, with LIBSVM's
    // training tool's message on standard error, for an unknown letter or
    // fewer than 2 folds; false for a letter without a value.
    bool setSvmParams(svm_parameter& parameter, const zutl::String& options) const;
    // The scaled value of the feature of the range at the 1-based position;
    // 0 for a position outside the ranges or an empty range.
    float getScaledFeatureVal(int32_t position, const ObjectFeatures& features) const;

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
    // Cuts the object's patch and keeps it with the features (collection).
    void collectPatch(ObjectInfo& info, const Object& object, const ProcessFrame& frame, const zutl::String& imageName,
                      const ObjectFeatures& features);
    // Hands every slot with more than one patch to insertData.
    void handOverBackgroundSlots();

    zusl::List<TrainingData> mSamples;
    SubClassifierMap mSubClassifiers;
    std::vector<svm_range> mFeatureRanges;
    bool mCollectingBackground;
    uint32_t mBackgroundFrames;
    std::vector<ObjectInfo> mBackgroundSlots;
    std::vector<std::vector<uint32_t>> mGridIndices;
    // The full sample list was reported once.
    bool mSamplesFullWarned;
};
