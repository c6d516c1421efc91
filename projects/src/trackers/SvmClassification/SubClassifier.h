// SubClassifier: the two-class support-vector machine of one class name. It
// answers whether a feature record belongs to its class (+1) or to any other
// (-1), with LIBSVM's probability of each answer. The classifier keeps one
// per class and lets each predict on every object in every frame.
//
// SubModel holds the machine (an SvmModel), the training problem, the feature
// ranges that scale the inputs (lower -1, upper 1), a node buffer of
// ranges + 1 nodes reused by every prediction, and the last prediction's
// label and two probabilities (in the order of the model's class labels).
// Copies are deep and self-assignment is safe. A sub-classifier without
// model data predicts -1 with both probabilities 0, and so does one whose
// inputs cannot be scaled: it never repeats an earlier object's answer.
//
// Training: initialize() sizes the problem, insertTrainingElement() fills it
// row by row with the current training label, do_cross_validation() scores a
// parameter set by LIBSVM's cross validation (the F-measure of the +1 class
// in percent) and trainClass() trains the machine, which is then named
// after the sub-model (class name + "Local").
//
// Used by the classifier's thread alone.
#pragma once

#include <cstdint>
#include <vector>

#include <libsvm/svm.h>

#include "ObjectFeatures.h"
#include "SvmModel.h"
#include "SvmProblem.h"
#include "zutl_String.h"

class SubClassifier {
public:
    class SubModel {
    public:
        explicit SubModel(const zutl::String& name = zutl::String());
        SubModel(const SubModel&) = default;
        SubModel& operator=(const SubModel&) = default;
        virtual ~SubModel();

        // A problem of rows rows of ranges + 1 nodes, the ranges, a node
        // buffer of ranges + 1 nodes. True.
        bool initialize(int32_t rows, const std::vector<svm_range>& ranges);
        // A node buffer of n + 1 nodes.
        void setFeatureNodeMemory(uint32_t n);
        // Scales the features into nodes: node k gets the k-th range's id and
        // lower + (upper - lower) * (v - min) / (max - min) in single
        // precision (differences taken in 64 bits), 0.0 for an empty range;
        // node count - 1 ends the row. False, nothing written, without nodes,
        // without ranges or for a count other than ranges + 1.
        bool scaleFeatures(const ObjectFeatures& features, svm_node* nodes, size_t count) const;
        // The same into the node buffer.
        bool scaleFeatures(const ObjectFeatures& features);
        // Trains the machine on the problem. False when LIBSVM refuses the
        // parameters ("Error: <its text>" on standard error; the model keeps
        // what it held) or yields no support vector (the model drops its
        // data).
        bool trainSubModel(const svm_parameter& parameter);
        // LIBSVM's cross validation of the problem in folds folds, scored as
        // fMeasure; 0 for an empty problem, a regression machine, parameters
        // LIBSVM refuses or fewer than 2 folds.
        float do_sub_validation(const svm_parameter& parameter, int32_t folds) const;
        // 200 x recall x precision / (recall + precision) of the +1 class
        // over rows predictions, in single precision; a prediction counts as
        // +1 within 0.001; 0 when recall + precision is 0.001 or less.
        static float fMeasure(const double* predicted, const double* labels, int32_t rows);

        SvmModel mModel;
        SvmProblem mProblem;
        std::vector<svm_range> mRanges;
        zutl::String mName;
        int32_t mUpper;
        int32_t mLower;
        std::vector<svm_node> mNodes;
        int32_t mLastLabel;
        double mLastProbabilities[2];
    };

    SubClassifier();
    // The number is not used (callers pass 1); the sub-model is named
    // name + "Local".
    SubClassifier(const zutl::String& name, int32_t number);
    SubClassifier(const SubClassifier&) = default;
    SubClassifier& operator=(const SubClassifier&) = default;
    virtual ~SubClassifier();

    // The model becomes a copy, the ranges the model's, the node buffer
    // ranges + 1 nodes.
    void setModel(const SvmModel& model);
    // The sub-model's initialize. True.
    bool initialize(int32_t rows, const std::vector<svm_range>& ranges);
    // Stores the nodes (ranges + 1) as row number row of the problem with
    // the training label. True.
    bool insertTrainingElement(const std::vector<svm_node>& nodes, int32_t row);
    // The sub-model's trainSubModel / do_sub_validation.
    bool trainClass(const svm_parameter& parameter);
    float do_cross_validation(const svm_parameter& parameter, int32_t folds) const;
    // Predicts on the features and keeps the result. True.
    bool setResults(const ObjectFeatures& features);
    // Probability of the +1 / -1 answer of the last prediction; 0 for a
    // model of fewer than two classes.
    float getPositiveConfidence() const;
    float getNegativeConfidence() const;
    // Positive minus negative confidence; 0 for fewer than two classes.
    float getWeightedConfidence() const;
    // Probability of +1 for the features, without touching the kept result
    // (allocates; for still images).
    float getClassScore(const ObjectFeatures& features) const;

    const zutl::String& getName() const { return mName; }
    const SubModel& getSubModel() const { return mSubModel; }
    int32_t getLastLabel() const { return mSubModel.mLastLabel; }

    zutl::String mName;
    int32_t mTrainingLabel;
    SubModel mSubModel;
};
